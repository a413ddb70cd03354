// The Qt platform service against the real desktop pieces: the save dialog
// leaves the overwrite question to the program, and opening a file with the
// desktop's opener (xdg-open) reports whether a program really took it.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "desktop/platform/QtPlatformService.h"

namespace {

// Puts `PATH` to `value` for the lifetime of the object.
class PathSetting {
  public:
    explicit PathSetting(const QByteArray& value) : old_(qgetenv("PATH")) {
        qputenv("PATH", value);
    }
    ~PathSetting() { qputenv("PATH", old_); }
    PathSetting(const PathSetting&) = delete;
    PathSetting& operator=(const PathSetting&) = delete;

  private:
    QByteArray old_;
};

bool WriteScript(const QString& path, const QByteArray& body) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

class TestQtPlatformService : public QObject {
    Q_OBJECT

  private slots:
    // Saving over an existing file: the dialog takes the name without a
    // question of its own (the program asks once, with the final name).
    void saveDialogLeavesTheOverwriteQuestionToTheProgram() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString existing = dir.filePath(QStringLiteral("raport.htm"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        bool dontConfirm = false;
        QStringList questions;
        QTimer driver;
        driver.setInterval(10);
        connect(&driver, &QTimer::timeout, this, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (!top->isVisible()) {
                    continue;
                }
                if (auto* box = qobject_cast<QMessageBox*>(top)) {
                    // A question of the dialog's own: answered No, and the
                    // dialog then given up, so a failing run cannot hang.
                    questions << box->text();
                    box->done(QMessageBox::No);
                    return;
                }
            }
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(top);
                if (dialog == nullptr || !dialog->isVisible()) {
                    continue;
                }
                if (dialog->property("driven").toBool()) {
                    if (!questions.isEmpty()) {
                        static_cast<QDialog*>(dialog)->reject();
                    }
                    return;
                }
                dialog->setProperty("driven", true);
                dontConfirm = dialog->testOption(QFileDialog::DontConfirmOverwrite);
                dialog->selectFile(existing);
                // The dialog's own checks run; queued, so this driver is free
                // to answer a question they may ask.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                return;
            }
        });
        driver.start();

        tav::QtPlatformService platform(nullptr);
        tav::FileDialogSettings settings{QStringLiteral("Raporty HTML|*.htm"), 1, {}, {}};
        const std::optional<QString> chosen = platform.SaveFileDialog(settings);
        driver.stop();

        QCOMPARE(questions, QStringList{});
        QVERIFY(dontConfirm);
        QVERIFY(chosen.has_value());
        QCOMPARE(QFileInfo(*chosen).canonicalFilePath(), QFileInfo(existing).canonicalFilePath());
    }

    // The desktop's "open": a success only when the opener started and
    // reported success, or is still running (it waits for the browser it
    // started). An opener that finds no program, or no opener at all, is a
    // failure the preview can report.
    void openerVerdict_data() {
        QTest::addColumn<QByteArray>("script");  // empty: no opener installed
        QTest::addColumn<bool>("opened");
        QTest::newRow("opened") << QByteArray("exit 0") << true;
        QTest::newRow("no program for the file") << QByteArray("exit 3") << false;
        QTest::newRow("opener fails") << QByteArray("exit 4") << false;
        QTest::newRow("no opener") << QByteArray() << false;
        QTest::newRow("opener waits for the browser") << QByteArray("exec /bin/sleep 30") << true;
    }
    void openerVerdict() {
        QFETCH(QByteArray, script);
        QFETCH(bool, opened);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bin")));
        const QString seen = dir.filePath(QStringLiteral("seen"));
        if (!script.isEmpty()) {
            QVERIFY(
                WriteScript(dir.filePath(QStringLiteral("bin/xdg-open")),
                            "printf '%s' \"$1\" > '" + QFile::encodeName(seen) + "'\n" + script));
        }
        const QString report = dir.filePath(QStringLiteral("~tmp.html"));
        QFile file(report);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        const PathSetting path(QFile::encodeName(dir.filePath(QStringLiteral("bin"))));
        tav::QtPlatformService platform(nullptr);
        const int result = platform.ShellExecute(QStringLiteral("open"), report);

        QCOMPARE(result > 32, opened);
        if (!script.isEmpty()) {
            QFile got(seen);
            QVERIFY(got.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromLocal8Bit(got.readAll()), QFileInfo(report).absoluteFilePath());
        }
    }
};

QTEST_MAIN(TestQtPlatformService)
#include "test_qt_platform_service.moc"
