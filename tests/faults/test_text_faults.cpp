// The text downloads' reception against a faulty simulated welder: it ends
// with an error, by silence or at a bound, keeps the lines that came, and the
// welder is found again once the fault is over.
#include <QtTest>

#include <optional>

#include "FaultTest.h"

using namespace tav::test::faults;

class TextFaults : public FaultTest {
    Q_OBJECT

  private slots:
    // Both text downloads' reception under faults: how it ends and the lines
    // it kept. The whole-memory download waits 10 s of silence for its end,
    // so its clock runs four times real speed (a stall of 1.5 s is then 6 s,
    // still short of the limit).
    void textDownload_data() {
        QTest::addColumn<TextDownloadKind>("kind");
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("lines");  // lines kept; -1: every line of the answer

        const auto fusions = TextDownloadKind::AllFusions;
        const auto memory = TextDownloadKind::WholeMemory;
        QTest::newRow("all fusions: no fault") << fusions << Faults{} << false << -1;
        QTest::newRow("all fusions: cable pulled out after line 6")
            << fusions << HangUpAfter(6) << true << 6;
        QTest::newRow("all fusions: stall past the silence limit after line 6")
            << fusions << StallAfter(6, 2000) << false << 6;
        QTest::newRow("all fusions: line longer than the buffer after line 3")
            << fusions << OverlongAfter(3, 10100) << false << -2;
        QTest::newRow("all fusions: silent") << fusions << Silent() << false << 0;
        QTest::newRow("whole memory: no fault") << memory << Faults{} << false << -1;
        QTest::newRow("whole memory: cable pulled out after line 3")
            << memory << HangUpAfter(3) << true << 3;
        QTest::newRow("whole memory: stall within the silence limit")
            << memory << StallAfter(3, 1500) << false << -1;
        QTest::newRow("whole memory: garbage lines") << memory << GarbageLines(40) << false << -3;
        QTest::newRow("whole memory: answered as the table")
            << memory << AnswerAs("TZK", "TZC") << false << -4;
        QTest::newRow("whole memory: line without an end")
            << memory << EndlessLine(100000) << false << 0;
    }
    void textDownload() {
        QFETCH(TextDownloadKind, kind);
        QFETCH(Faults, faults);
        QFETCH(bool, error);
        QFETCH(int, lines);
        const bool memory = kind == TextDownloadKind::WholeMemory;
        std::optional<tav::test::ScaledClock> clock;
        if (memory) {
            clock.emplace(1000, 4);
        }
        const std::vector<std::string> answer = AnswerLines(tav::link::TextDownloadTemplate(kind));
        const auto welderLines = static_cast<int>(answer.size());
        // -1 every line (and for the dump the empty line its byte 26 closes);
        // -2 one more (the overlong line); -3 a garbage line after each of
        // them too; -4 the
        // table's lines.
        int expected = lines;
        if (lines == -1) {
            expected = welderLines + (memory ? 1 : 0);
        } else if (lines == -2) {
            expected = welderLines + 1;
        } else if (lines == -3) {
            expected = 2 * welderLines + 1;
        } else if (lines == -4) {
            expected = static_cast<int>(AnswerLines(tav::link::kAllRecordsTemplate).size());
        }

        welder->Welder().SetFaults(faults);
        TextSink sink;
        std::string accumulator;
        bool failed = false;
        {
            Link link;
            try {
                tav::link::SendCommandFrame(
                    link.port, link.rx,
                    tav::link::MakeFrame(tav::link::TextDownloadTemplate(kind)));
                tav::WaitMs(tav::link::kSettleMs);
                tav::link::ReceiveTextLines(link.port, link.rx, kind, accumulator, sink);
            } catch (const ECommError& e) {
                // The hang-up is seen by the look at the input queue or by
                // the read.
                QVERIFY2(
                    e.Failure() == CommFailure::Read || e.Failure() == CommFailure::BytesWaiting,
                    qPrintable(QString::number(e.Code)));
                failed = true;
            }
        }
        QCOMPARE(failed, error);
        QCOMPARE(int(sink.lines.size()), expected);
        if (!sink.lines.empty() && lines != -4) {
            // The first line arrives as the welder sent it.
            QCOMPARE(QByteArray::fromStdString(sink.lines.front()),
                     QByteArray::fromStdString(answer.front()));
        }
        clock.reset();
        welder->CheckReconnects();
    }

    // Every bound ends a text reception at once with the lines received: the
    // lines, a line without an end, the bytes, the time; each is named to
    // the sink.
    void boundsEndTheReception_data() {
        QTest::addColumn<TextDownloadKind>("kind");
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<tav::link::ReceptionLimits>("limits");
        QTest::addColumn<bool>("paced");
        QTest::addColumn<int>("bound");  // tav::link::Overrun
        QTest::addColumn<int>("lines");  // received; -1: some, fewer than all

        const auto limits = [](auto change) {
            tav::link::ReceptionLimits l;
            change(l);
            return l;
        };
        using tav::link::Overrun;
        const auto fusions = TextDownloadKind::AllFusions;
        const auto memory = TextDownloadKind::WholeMemory;
        QTest::newRow("all fusions: lines")
            << fusions << Faults{} << limits([](auto& l) { l.lines = 5; }) << true
            << int(Overrun::Lines) << -1;
        QTest::newRow("whole memory: a line without an end")
            << memory << EndlessLine(100000) << tav::link::ReceptionLimits{} << false
            << int(Overrun::LineLength) << 0;
        QTest::newRow("whole memory: a line longer than a line may be")
            << memory << OverlongAfter(2, 3000) << limits([](auto& l) { l.lineBytes = 2000; })
            << false << int(Overrun::LineLength) << -1;
        QTest::newRow("all fusions: bytes")
            << fusions << Faults{} << limits([](auto& l) { l.bytes = 300; }) << true
            << int(Overrun::Bytes) << -1;
        QTest::newRow("whole memory: time")
            << memory << Faults{} << limits([](auto& l) { l.ms = 400; }) << true
            << int(Overrun::Duration) << -1;
    }
    void boundsEndTheReception() {
        QFETCH(TextDownloadKind, kind);
        QFETCH(Faults, faults);
        QFETCH(tav::link::ReceptionLimits, limits);
        QFETCH(bool, paced);
        QFETCH(int, bound);
        QFETCH(int, lines);
        welder->Welder().SetFaults(faults);
        welder->Welder().SetPacing(paced);
        TextSink sink;
        std::string accumulator;
        {
            Link link;
            tav::link::SendCommandFrame(
                link.port, link.rx, tav::link::MakeFrame(tav::link::TextDownloadTemplate(kind)));
            tav::WaitMs(tav::link::kSettleMs);
            QCOMPARE(
                tav::link::ReceiveTextLines(link.port, link.rx, kind, accumulator, sink, limits),
                tav::link::TextReceptionEnd::Overrun);
        }
        QCOMPARE(int(sink.bound), bound);
        const auto all =
            static_cast<int>(AnswerLines(tav::link::TextDownloadTemplate(kind)).size());
        if (lines >= 0) {
            QCOMPARE(int(sink.lines.size()), lines);
        } else {
            QVERIFY(int(sink.lines.size()) < all);
        }
        // The lines of the read that passed the bound are taken, no more.
        if (bound == int(tav::link::Overrun::Lines)) {
            QVERIFY(int(sink.lines.size()) > limits.lines);
        }
        // Memory stays bounded: what is left of the unended line is short.
        QVERIFY(accumulator.size() <= limits.lineBytes + tav::link::kRxBufferSize);
        welder->Welder().SetPacing(false);
        welder->CheckReconnects();
    }
};

QTEST_GUILESS_MAIN(TextFaults)
#include "test_text_faults.moc"
