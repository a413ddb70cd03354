// The memory erase against the simulated welder: the question, what is sent,
// the message for each kind of reply, and that nothing else changes.
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest>

#include "LinkWindow.h"

using tav::test::JumpClock;
using tav::test::LinkWindow;

namespace {

// Compared in full with the first shown message when language is 1; any other language value
// expects the Polish question below.
const char* const kQuestionEn =
    "Erasing welder's memory is irreversible? Are you sure you want to erase welders' memory?";
const QString kQuestionPl = QStringLiteral(
    "Wymazanie pami\u0119ci zgrzewarki jest operacj\u0105 nieodwracaln\u0105. Jeste\u015B pewien "
    "\u017Ce chcesz wymaza\u0107 pami\u0119\u0107 zgrzewarki??");
const char* const kErasedEn = "Welder's memory erased!";
const QString kErasedPl = QStringLiteral("Pami\u0119\u0107 zgrzewarki wymazana!");
// The failure text expected after the question for every answer-6 row that fails, whether the
// reply was wrong, short, missing or the line was hung up.
const char* const kFailedEn =
    "Unable to erase welder's memory! Check the cable or turn off/on the welder!";
const QString kFailedPl = QStringLiteral(
    "Nie mo\u017Cna wymaza\u0107 pami\u0119ci zgrzewarki! Sprawd\u017A kabel lub wy\u0142\u0105cz "
    "a "
    "nastepnie w\u0142\u0105cz zgrzewark\u0119!");

// How the simulated welder is set up before the click: None leaves it alone, LowerCase, Raw and
// Silent choose its erase reply, and HangUp drops the line beforehand.
enum class Fault { None, LowerCase, Raw, Silent, HangUp };

}  // namespace

// Registering Fault lets it be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Fault)

class TestErase : public QObject {
    Q_OBJECT

  private slots:
    // Each data row gets a fresh JumpClock that is held until cleanup, which runs after the row's
    // LinkWindow has already gone out of scope.
    void init() { clock_ = std::make_unique<JumpClock>(); }
    void cleanup() { clock_.reset(); }

    void erase_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("answer");  // the question's answer
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QByteArray>("raw");   // Fault::Raw: the reply
        QTest::addColumn<bool>("sent");        // the erase frame reached the welder
        QTest::addColumn<QString>("message");  // empty: none after the question

        // Only rows answering 6 send the erase frame; the rows answering 7 and 0 expect no frame,
        // no second message and an unchanged record count.
        QTest::newRow("No sends nothing")
            << 1 << 7 << Fault::None << QByteArray() << false << QString();
        QTest::newRow("closed question sends nothing")
            << 1 << 0 << Fault::None << QByteArray() << false << QString();
        QTest::newRow("erased, English")
            << 1 << 6 << Fault::None << QByteArray() << true << QString(kErasedEn);
        QTest::newRow("erased, Polish")
            << 0 << 6 << Fault::None << QByteArray() << true << kErasedPl;
        // A reply that starts with OK CR LF counts as erased even with bytes after it, while LF CR
        // or only three bytes count as a failure.
        QTest::newRow("OK CR LF and more")
            << 1 << 6 << Fault::Raw << QByteArray("OK\r\nZZ") << true << QString(kErasedEn);
        QTest::newRow("lower case")
            << 1 << 6 << Fault::LowerCase << QByteArray() << true << QString(kFailedEn);
        QTest::newRow("LF CR") << 1 << 6 << Fault::Raw << QByteArray("OK\n\r") << true
                               << QString(kFailedEn);
        // Every failure after "Yes" shows the failure box: silence must not
        // let the user believe the memory was erased.
        QTest::newRow("three bytes")
            << 1 << 6 << Fault::Raw << QByteArray("OK\r") << true << QString(kFailedEn);
        QTest::newRow("silence") << 1 << 6 << Fault::Silent << QByteArray() << true
                                 << QString(kFailedEn);
        QTest::newRow("silence, Polish")
            << 0 << 6 << Fault::Silent << QByteArray() << true << kFailedPl;
        // The welder gone: the failure box, and the connection ends.
        QTest::newRow("hang-up") << 1 << 6 << Fault::HangUp << QByteArray() << false
                                 << QString(kFailedEn);
    }
    void erase() {
        QFETCH(int, language);
        QFETCH(int, answer);
        QFETCH(Fault, fault);
        QFETCH(QByteArray, raw);
        QFETCH(bool, sent);
        QFETCH(QString, message);

        LinkWindow w;
        TForm1& form = w.Form();
        QVERIFY(w.Connect());
        form.InterfaceLanguage = static_cast<std::uint8_t>(language);
        // Data on show, unsaved: the erase leaves it alone.
        form.EnterTextView(true);
        form.Pulpit->setPlainText(QStringLiteral("fusion 1\nfusion 2"));
        form.DataModified = true;
        // The count must be nonzero, so that an empty list after a successful erase shows the
        // erase really removed records.
        const std::size_t records = w.sim.Welder().Records().size();
        QVERIFY(records > 0);
        switch (fault) {
            case Fault::None:
                break;
            case Fault::LowerCase:
                w.sim.Welder().SetLowerCaseErase(true);
                break;
            case Fault::Raw:
                // The welder answers the erase frame with exactly the bytes of the raw column.
                w.sim.Welder().SetRawReply("TZERASE", raw.toStdString());
                break;
            case Fault::Silent:
                w.sim.Welder().SetSilent(true);
                break;
            case Fault::HangUp:
                w.sim.Welder().HangUp();
                break;
        }
        // Frames and messages are cleared after the setup so that only what the click produces is
        // counted; the queued answer becomes the result of the question box.
        w.sim.Welder().ClearFrames();
        w.Platform().ClearMessages();
        w.Platform().QueueBoxResult(answer);

        form.SBKasujClick();

        const auto shown = w.Platform().TakeMessages();
        QVERIFY(!shown.empty());
        const auto& question = shown[0];
        QCOMPARE(question.type, tav::test::ShownMessage::Type::SimpleBox);
        QCOMPARE(question.text, language == 1 ? QString(kQuestionEn) : kQuestionPl);
        QCOMPARE(question.caption, QString());
        // The question's flags are compared with the fixed value 308.
        QCOMPARE(question.flags, 308U);
        if (message.isEmpty()) {
            QCOMPARE(shown.size(), std::size_t(1));
        } else {
            QCOMPARE(shown.size(), std::size_t(2));
            QCOMPARE(shown[1].text, message);
            QCOMPARE(shown[1].kind, tav::MsgKind::Information);
            QCOMPARE(shown[1].buttons, unsigned(tav::kBtnOk));
        }
        // The hang-up row skips the welder checks because there is no live welder to wait for; its
        // sent column is false.
        if (fault != Fault::HangUp) {
            QVERIFY(w.sim.Welder().WaitIdle(2000));
            QCOMPARE(w.sim.Welder().Received("TZERASE"), sent);
            QCOMPARE(w.sim.Welder().Frames().size(), std::size_t(sent ? 1 : 0));
        }
        // Records are checked only when no frame was sent (unchanged) or when the erase succeeded
        // (empty); the wrong-reply and silent rows leave them unchecked.
        if (!sent) {
            QCOMPARE(w.sim.Welder().Records().size(), records);
        } else if (fault == Fault::None) {
            QVERIFY(w.sim.Welder().Records().empty());
        }

        // The shown data stays as it was, and the program takes the next
        // command. The connection stays, unless the link was lost: then the
        // port is closed and the window is not connected (red status).
        QCOMPARE(form.Pulpit->toPlainText(), QStringLiteral("fusion 1\nfusion 2"));
        QVERIFY(form.DataModified);
        // Only the hang-up row answering 6 loses the link; for every other row the port stays
        // open, the erase button stays visible and the status reads connected.
        const bool lost = fault == Fault::HangUp && answer == 6;
        QCOMPARE(form.Connected, !lost);
        QCOMPARE(form.Port.IsOpen(), !lost);
        QCOMPARE(TForm1::IsShown(form.SBKasuj), !lost);
        QCOMPARE(form.StatusPanelText(0), lost ? QStringLiteral("Welder disconnected...")
                                               : QStringLiteral("Welder connected..."));
        bool ran = false;
        // The callback runs only if the form accepts a new command after the erase, whatever the
        // outcome was.
        form.RunCommand([&ran] { ran = true; });
        QVERIFY(ran);
    }

  private:
    std::unique_ptr<JumpClock> clock_;
};

QTEST_MAIN(TestErase)
#include "test_erase.moc"
