// The two receive loops over a pseudo-terminal: the text downloads (lines at
// CR or LF, the all-fusions filter, the byte 26 of the memory dump, the two
// silence rules) and the table downloads (lines at LF, the wrapping line
// buffer, the end and no-data lines, silence counted from the last
// recognised line).
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

#include "PtyLine.h"
#include "core/TestClock.h"
#include "core/link/CommPort.h"
#include "core/link/Exchange.h"
#include "core/link/TextReception.h"
#include "core/records/RecordTable.h"
#include "core/records/TableReception.h"

using tav::link::TextDownloadKind;
using tav::records::ReceptionEnd;
using tav::test::OpenCom3;
using tav::test::PtyLine;
using tav::test::WaitQueued;

// Registering these enums lets them be QTest data columns.
Q_DECLARE_METATYPE(TextDownloadKind)
Q_DECLARE_METATYPE(ReceptionEnd)

namespace {

using Lines = QList<QByteArray>;

// The size is passed explicitly, so embedded zero bytes survive the copy in both directions.
QByteArray Bytes(std::string_view s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}
std::string Str(const QByteArray& b) {
    return std::string(b.constData(), std::size_t(b.size()));
}

// The sink stores each line before calling onLine, so the callback sees that line already in
// lines. A callback can also set cancel, which the loop reads through Cancelled.
class TextSink final : public tav::link::TextLineSink {
  public:
    void AddLine(std::string_view line) override {
        lines.append(Bytes(line));
        if (onLine) {
            onLine(lines.back());
        }
    }
    // Keeps the number of calls, the latest limit and the largest silence seen; the tests compare
    // limit with 600 or 10000.
    void Waiting(std::uint32_t silentMs, std::uint32_t limitMs) override {
        ++waits;
        limit = limitMs;
        longestSilence = std::max(longestSilence, silentMs);
    }
    bool Cancelled() override { return cancel; }
    Lines lines;
    bool cancel = false;
    std::function<void(const QByteArray&)> onLine;
    int waits = 0;
    std::uint32_t limit = 0;
    std::uint32_t longestSilence = 0;
};

// Recognises "R..." lines (they restart the silence limit), "END" and
// "NONE"; everything else goes unrecognised.
class TableSink final : public tav::records::TableLineSink {
  public:
    // last starts at the construction tick, so a download that never sends a recognised line
    // measures its silence from the moment the sink was made.
    TableSink() : last(tav::GetTickCount()) {}
    // Every line is stored before it is classified, so END and NONE also appear in lines. Only
    // lines starting with R move last, and last is the tick the loop reads through LastLineTick.
    std::uint8_t ParseRecordLine(std::string_view line) override {
        lines.append(Bytes(line));
        if (onLine) {
            onLine(lines.back());
        }
        if (line == "END") {
            return tav::records::kLineEndOfData;
        }
        if (line == "NONE") {
            return tav::records::kLineNoData;
        }
        // The emptiness test comes first because calling front on an empty string_view is
        // undefined.
        if (!line.empty() && line.front() == 'R') {
            last = tav::GetTickCount();
        }
        return tav::records::kLineGoOn;
    }
    std::uint32_t LastLineTick() const override { return last; }
    // Pump only counts its calls; tableLines requires at least one call whenever input was sent.
    void Pump() override { ++pumps; }
    bool Cancelled() override { return cancel; }
    bool cancel = false;

    Lines lines;
    std::function<void(const QByteArray&)> onLine;
    std::uint32_t last;
    int pumps = 0;
};

// Sends `bytes` from another thread, so more can be sent than the line's
// queue holds while the loop reads.
class Sender {
  public:
    // The bytes are moved into the lambda so they outlive the constructor, and the line is
    // captured by reference, so the PtyLine must outlive the Sender. The destructor joins, so
    // leaving scope waits until the send has finished.
    Sender(PtyLine& line, std::string bytes)
        : thread_([&line, b = std::move(bytes)] { line.Send(b); }) {}
    ~Sender() { thread_.join(); }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

  private:
    std::thread thread_;
};

}  // namespace

class TestReceiveLoops : public QObject {
    Q_OBJECT

  private slots:
    void textLines_data() {
        QTest::addColumn<TextDownloadKind>("kind");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<Lines>("expected");
        QTest::addColumn<QByteArray>("leftOver");
        const auto all = TextDownloadKind::AllFusions;
        const auto memory = TextDownloadKind::WholeMemory;

        // CR, LF, CR LF and LF CR each end exactly one line, so the input yields five lines and no
        // blank ones.
        QTest::newRow("each line end ends one line")
            << all << QByteArray("A\r\nB\n\rC\rD\nE\r\n") << Lines{"A", "B", "C", "D", "E"}
            << QByteArray();
        QTest::newRow("blank lines vanish")
            << all << QByteArray("\r\n\r\nX\r\n\n\n\r\rY\r\n") << Lines{"X", "Y"} << QByteArray();
        // The accumulator starts with text from an earlier download, and no expected line or
        // leftover contains it. Each row therefore also shows that the loop starts from an empty
        // accumulator, and that an unfinished tail is left in it.
        QTest::newRow("unfinished last line is held back")
            << all << QByteArray("A\r\nhalf") << Lines{"A"} << QByteArray("half");
        QTest::newRow("no answer") << all << QByteArray() << Lines{} << QByteArray();
        QTest::newRow("all fusions: 32 to 124 as they are")
            << all << QByteArray(" !09:AZaz{|\r\n") << Lines{" !09:AZaz{|"} << QByteArray();
        // } ~ DEL NUL 0x1F 0x1A 0x80 0xFF and the Polish a-ogonek 0xB9.
        QTest::newRow("all fusions: everything else blank")
            << all << QByteArray("|}~\x7F\x00\x1F\x1A\x80\xFF\xB9|\r\n", 13)
            << Lines{"|" + QByteArray(9, ' ') + "|"} << QByteArray();
        // Whole memory passes every byte through, NUL included, which is why the explicit lengths
        // 10 and 8 are used.
        QTest::newRow("whole memory: bytes unchanged")
            << memory << QByteArray("}~\x7F\x00\x1F\x80\xFF\xB9\r\n", 10)
            << Lines{QByteArray("}~\x7F\x00\x1F\x80\xFF\xB9", 8)} << QByteArray();
        // Even though blank lines otherwise vanish, byte 26 straight after a line end produces one
        // empty line.
        QTest::newRow("whole memory: 26 after a line end adds an empty line")
            << memory << QByteArray("L1\r\n\x1A") << Lines{"L1", ""} << QByteArray();
        // The line ends at AB, and CD, EF and their line ends from the same read are discarded
        // rather than parsed or kept in the accumulator.
        QTest::newRow("whole memory: 26 mid-line drops the rest of the read")
            << memory
            << QByteArray(
                   "AB\x1A"
                   "CD\r\nEF\r\n")
            << Lines{"AB"} << QByteArray();
        // The pairs LF CR and CR CR LF leave no blank line, and the unfinished C stays in the
        // accumulator.
        QTest::newRow("whole memory: line ends and blank lines as for all fusions")
            << memory << QByteArray("A\n\rB\r\r\nC") << Lines{"A", "B"} << QByteArray("C");
    }
    void textLines() {
        QFETCH(TextDownloadKind, kind);
        QFETCH(QByteArray, input);
        QFETCH(Lines, expected);
        QFETCH(QByteArray, leftOver);
        // Ends the loop's silences in a fraction of their real time.
        tav::test::ScaledClock clock(0xFFFFFF00u, 100);
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        // The whole input is queued before the loop starts, so what each read returns does not
        // depend on thread timing.
        QVERIFY(line.Send(Str(input)));
        QVERIFY(WaitQueued(port, unsigned(input.size())));

        tav::link::RxBuffer rx{};
        std::string accumulator = "from an earlier download";
        TextSink sink;
        tav::link::ReceiveTextLines(port, rx, kind, accumulator, sink);
        QCOMPARE(sink.lines, expected);
        QCOMPARE(Bytes(accumulator), leftOver);
    }

    // After a byte 26, what comes in a later read starts a line of its own.
    void bytesAfterTheEndOfAChunkStartANewLine() {
        tav::test::ScaledClock clock(1000, 100);
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        QVERIFY(
            line.Send("AB\x1A"
                      "CD"));
        QVERIFY(WaitQueued(port, 5));
        TextSink sink;
        // XY is sent only after AB has been delivered, so it arrives in a later read. The result
        // shows that CD is dropped and that XY starts a fresh line.
        sink.onLine = [&line](const QByteArray& l) {
            if (l == "AB") {
                line.Send("XY\r\n");
            }
        };
        tav::link::RxBuffer rx{};
        std::string accumulator;
        tav::link::ReceiveTextLines(port, rx, TextDownloadKind::WholeMemory, accumulator, sink);
        QCOMPARE(sink.lines, (Lines{"AB", "XY"}));
    }

    // All fusions: a pause shorter than 600 ms does not end the download;
    // 600 ms without a byte does, and the caller sees the silence grow.
    void allFusionsEndsAfter600msOfSilence() {
        // At twice real speed, the 200 ms sleep is 400 clock ms, which is below the 600 limit, so
        // B is still received. After B, the loop must wait out at least 600 clock ms of silence
        // before it returns.
        tav::test::ScaledClock clock(0xFFFFFF00u, 2);
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        QVERIFY(line.Send("A\r\n"));
        QVERIFY(WaitQueued(port, 3));
        std::uint32_t lastByte = 0;
        std::thread later([&line] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // 400 clock ms
            line.Send("B\r\n");
        });
        TextSink sink;
        sink.onLine = [&lastByte](const QByteArray&) { lastByte = tav::GetTickCount(); };
        tav::link::RxBuffer rx{};
        std::string accumulator;
        tav::link::ReceiveTextLines(port, rx, TextDownloadKind::AllFusions, accumulator, sink);
        const std::uint32_t silence = tav::TicksSince(lastByte);
        later.join();
        QCOMPARE(sink.lines, (Lines{"A", "B"}));
        QVERIFY2(silence >= 600 && silence < 10000, qPrintable(QString::number(silence)));
        QVERIFY(sink.waits > 0);
        QCOMPARE(sink.limit, 600u);
        // Waiting must have reported a silence of at least 300 clock ms, either during the 400 ms
        // pause or in the final wait.
        QVERIFY(sink.longestSilence >= 300);
    }

    // Whole memory: a pause of 5 s is no end; more than 10 s is. The clock
    // runs 50 times faster than real time.
    void wholeMemoryEndsAfterMoreThan10sOfSilence() {
        // At fifty times real speed, the 100 ms sleep is 5000 clock ms, half the limit. The
        // measured silence must exceed 10000, and the upper bound catches a loop that never ends
        // on silence.
        tav::test::ScaledClock clock(0xFFFFFF00u, 50);
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        QVERIFY(line.Send("A\r\n"));
        QVERIFY(WaitQueued(port, 3));
        std::thread later([&line] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // 5000 clock ms
            line.Send("B\r\n");
        });
        std::uint32_t lastByte = 0;
        TextSink sink;
        sink.onLine = [&lastByte](const QByteArray&) { lastByte = tav::GetTickCount(); };
        tav::link::RxBuffer rx{};
        std::string accumulator;
        tav::link::ReceiveTextLines(port, rx, TextDownloadKind::WholeMemory, accumulator, sink);
        const std::uint32_t silence = tav::TicksSince(lastByte);
        later.join();
        QCOMPARE(sink.lines, (Lines{"A", "B"}));
        QVERIFY2(silence > 10000 && silence < 100000, qPrintable(QString::number(silence)));
        QCOMPARE(sink.limit, 10000u);
    }

    // An unplugged line during a text download ends it with a port error,
    // never with a loop that waits on a dead line.
    void hangUpDuringATextDownload() {
        tav::test::ScaledClock clock(1000, 100);
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        QVERIFY(line.Send("A\r\nB"));
        QVERIFY(WaitQueued(port, 4));
        TextSink sink;
        // The hang-up happens as soon as A is handed over, so the unfinished B can never be
        // completed. The loop must leave through an ECommError, which carries either a Read or a
        // BytesWaiting failure with EIO.
        sink.onLine = [&line](const QByteArray&) { line.pty.HangUp(); };
        tav::link::RxBuffer rx{};
        std::string accumulator;
        // The error is value-initialised, so if nothing is thrown, the failure checks do not pass.
        ECommError error{};
        try {
            tav::link::ReceiveTextLines(port, rx, TextDownloadKind::WholeMemory, accumulator, sink);
        } catch (const ECommError& e) {
            error = e;
        }
        QVERIFY2(
            error.Failure() == CommFailure::Read || error.Failure() == CommFailure::BytesWaiting,
            qPrintable(QString::number(error.Code)));
        QCOMPARE(int(error.LastError), EIO);
        QCOMPARE(sink.lines, Lines{"A"});
    }

    void tableLines_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<Lines>("expected");
        QTest::addColumn<ReceptionEnd>("end");
        // Lines end at LF, and an empty line still reaches the parser. Nothing after END or NONE
        // is parsed, as R3 and R1 show.
        QTest::newRow("end of data") << QByteArray("R1\r\nR2\r\n\r\nEND\r\nR3\r\n")
                                     << Lines{"R1", "R2", "", "END"} << ReceptionEnd::EndOfData;
        QTest::newRow("no data") << QByteArray("TYPE\nNONE\r\nR1\r\n") << Lines{"TYPE", "NONE"}
                                 << ReceptionEnd::NoData;
        QTest::newRow("CR dropped anywhere")
            << QByteArray("\rR\r1\r\nEND\n") << Lines{"R1", "END"} << ReceptionEnd::EndOfData;
        // The explicit length of 13 keeps the zero byte, and everything after it up to the LF is
        // left out of the line.
        QTest::newRow("line cut at a zero byte")
            << QByteArray("R1\0junk\r\nEND\n", 13) << Lines{"R1", "END"} << ReceptionEnd::EndOfData;
        // Without a closing LF, R2 never reaches the parser, and the download ends on silence.
        QTest::newRow("silence after an unfinished line")
            << QByteArray("R1\r\nR2") << Lines{"R1"} << ReceptionEnd::Silence;
        QTest::newRow("silence with nothing at all")
            << QByteArray() << Lines{} << ReceptionEnd::Silence;
    }
    void tableLines() {
        QFETCH(QByteArray, input);
        QFETCH(Lines, expected);
        QFETCH(ReceptionEnd, end);
        // At four times real speed, the test checks that at least 1000 clock ms passed since the
        // last recognised line when the loop ends on silence.
        tav::test::ScaledClock clock(0xFFFFFF00u, 4);
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        QVERIFY(line.Send(Str(input)));
        QVERIFY(WaitQueued(port, unsigned(input.size())));
        tav::link::RxBuffer rx{};
        TableSink sink;
        QCOMPARE(tav::records::ReceiveTableLines(port, rx, sink), end);
        QCOMPARE(sink.lines, expected);
        QVERIFY(sink.pumps > 0 || input.isEmpty());
        if (end == ReceptionEnd::Silence) {
            QVERIFY(tav::TicksSince(sink.LastLineTick()) > 1000);
        }
    }

    // The line buffer holds 10000 bytes and wraps: an overlong line reaches
    // the parser as the bytes received after the last wrap.
    void overlongLineWraps_data() {
        QTest::addColumn<int>("fill");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QByteArray>("expected");
        // Worked sizes for a 10000-byte buffer: 9995 + 4 = 9999 bytes, which fit whole; 9996 + 4 =
        // 10000, which wraps to empty; 9997 + 4 = 10001, which keeps only Z; 10000 a's wrap and
        // leave WXYZ; 20000 a's wrap twice and leave WX.
        QTest::newRow("9999 bytes fit")
            << 9995 << QByteArray("WXYZ") << QByteArray(9995, 'a') + "WXYZ";
        QTest::newRow("10000 bytes wrap to nothing") << 9996 << QByteArray("WXYZ") << QByteArray();
        QTest::newRow("10001 bytes keep the last") << 9997 << QByteArray("WXYZ") << QByteArray("Z");
        QTest::newRow("four over") << 10000 << QByteArray("WXYZ") << QByteArray("WXYZ");
        QTest::newRow("wrapped twice") << 20000 << QByteArray("WX") << QByteArray("WX");
    }
    void overlongLineWraps() {
        QFETCH(int, fill);
        QFETCH(QByteArray, tail);
        QFETCH(QByteArray, expected);
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        tav::link::RxBuffer rx{};
        TableSink sink;
        // A sending thread is used because more than 10000 bytes may exceed what the
        // pseudo-terminal queues while the loop is reading. No ScaledClock is set up here.
        Sender sender(line, std::string(std::size_t(fill), 'a') + Str(tail) + "\r\nEND\r\n");
        QCOMPARE(tav::records::ReceiveTableLines(port, rx, sink), ReceptionEnd::EndOfData);
        QCOMPARE(sink.lines, (Lines{expected, "END"}));
    }

    // Lines keep coming but none is recognised: the silence limit runs from
    // the last recognised line, so the download still ends.
    void unrecognisedLinesDoNotHoldOffSilence() {
        // At five times real speed, the talker sends X every 100 clock ms. No line starts with R,
        // so LastLineTick never moves and silence past 1000 clock ms ends the download, even
        // though more than two lines were parsed.
        tav::test::ScaledClock clock(0xFFFFFF00u, 5);
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        std::atomic<bool> stop = false;
        std::thread talker([&line, &stop] {
            while (!stop) {
                line.Send("X\r\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        tav::link::RxBuffer rx{};
        TableSink sink;
        const std::uint32_t start = tav::GetTickCount();
        const ReceptionEnd end = tav::records::ReceiveTableLines(port, rx, sink);
        const std::uint32_t took = tav::TicksSince(start);
        stop = true;
        talker.join();
        QCOMPARE(end, ReceptionEnd::Silence);
        QVERIFY2(took > 1000 && took < 100000, qPrintable(QString::number(took)));
        QVERIFY(sink.lines.size() > 2);
    }

    void hangUpDuringATableDownload() {
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        QVERIFY(line.Send("R1\r\nR2"));
        QVERIFY(WaitQueued(port, 6));
        TableSink sink;
        // Unlike the text loop, the table loop accepts only a Read failure with EIO, and the
        // unfinished R2 never reaches the parser.
        sink.onLine = [&line](const QByteArray&) { line.pty.HangUp(); };
        tav::link::RxBuffer rx{};
        ECommError error{};
        try {
            tav::records::ReceiveTableLines(port, rx, sink);
        } catch (const ECommError& e) {
            error = e;
        }
        QCOMPARE(error.Failure(), CommFailure::Read);
        QCOMPARE(int(error.LastError), EIO);
        QCOMPARE(sink.lines, Lines{"R1"});
    }

    // A cancel ends both loops at once (no silence limit waited for), with
    // the lines received before it kept; the loop tests it every cycle.
    void cancelEndsTheReceptionAtOnce() {
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        tav::link::RxBuffer rx{};

        TableSink table;
        // cancel is set when R2 is parsed, so R3 and END are never parsed, and the loop returns
        // Cancelled instead of waiting for silence.
        table.onLine = [&table](const QByteArray& l) { table.cancel = l == "R2"; };
        QVERIFY(line.Send("R1\nR2\nR3\nEND\n"));
        QVERIFY(WaitQueued(port, 13));
        QCOMPARE(tav::records::ReceiveTableLines(port, rx, table), ReceptionEnd::Cancelled);
        QCOMPARE(table.lines, (Lines{"R1", "R2"}));

        // Draining before the text part throws away the R3 and END bytes that are left, so they
        // cannot show up as text lines.
        tav::link::DrainInput(port, rx);
        TextSink text;
        // cancel is set after the first text line, yet the rest of that same read is still
        // delivered.
        text.onLine = [&text](const QByteArray&) { text.cancel = true; };
        std::string accumulator;
        QVERIFY(line.Send("T1\r\nT2\r\n"));
        QVERIFY(WaitQueued(port, 8));
        // The whole memory waits 10 s for silence; a cancel does not.
        QCOMPARE(
            tav::link::ReceiveTextLines(port, rx, TextDownloadKind::WholeMemory, accumulator, text),
            tav::link::TextReceptionEnd::Cancelled);
        // The read in progress is finished: both lines of it are kept.
        QCOMPARE(text.lines, (Lines{"T1", "T2"}));
    }
};

// The test runs without a GUI application object because nothing here shows a window.
QTEST_GUILESS_MAIN(TestReceiveLoops)
#include "test_receive_loops.moc"
