// Tavelin: start-up. Reads the program's own options (core/settings/StartOptions.h),
// creates the windows, opens the main window maximised, opens a report file
// named on the command line and runs the event loop. A failure during
// start-up is shown in a box; the program then ends normally.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTimer>

#include "core/settings/StartOptions.h"
#include "desktop/AppWindows.h"
#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtPlatformService.h"
#include "desktop/platform/QtTexts.h"

int main(int argc, char* argv[]) {
    const tav::StartOptions options =
        tav::ParseStartOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.action != tav::StartOptions::Action::Run) {
        const std::string out = options.action == tav::StartOptions::Action::Help
                                    ? tav::StartHelp()
                                    : tav::StartVersion();
        std::fputs(out.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // A file named on the command line is found from the folder the program
    // was started in, also when --data-dir changes it.
    std::string startFolder;
    if (const char* here = ::getcwd(nullptr, 0)) {
        startFolder = here;
        std::free(const_cast<char*>(here));
    }
    // The folder to work in, before anything reads or writes config.cfg.
    std::string dataDirProblem;
    if (options.useDataDir) {
        const std::string dir =
            options.dataDir.empty()
                ? tav::UserDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))
                : options.dataDir;
        dataDirProblem = tav::EnterDataDir(dir);
        if (!dataDirProblem.empty()) {
            std::fprintf(stderr, "tavelin: cannot use the data folder %s\n",
                         dataDirProblem.c_str());
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavelin"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/program-icon.svg")));
    // Matches the desktop entry, so the desktop shows the launcher's icon
    // for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.tavelin.Tavelin"));
    tav::QtPlatformService platform;
    QString failure;
    try {
        tav::AppWindows windows = tav::CreateAppWindows(platform);
        platform.SetParentWindow(windows.Form1.get());
        // Where the last run left it, else maximised.
        windows.Form1->ShowAsStarted();
        if (!dataDirProblem.empty()) {
            // Said in the interface language once the window is up.
            TForm1* form = windows.Form1.get();
            QTimer::singleShot(0, form, [form, dataDirProblem] {
                using tav::text::Id;
                const QString detail = QString::fromLocal8Bit(dataDirProblem.c_str());
                const QString here = QDir::toNativeSeparators(QDir::currentPath());
                form->ShowMessageInLanguage(
                    tav::text::Pl(Id::DataDirUnusable1) + detail +
                        tav::text::Pl(Id::DataDirUnusable2) + here + QStringLiteral("."),
                    tav::text::En(Id::DataDirUnusable1) + detail +
                        tav::text::En(Id::DataDirUnusable2) + here + QStringLiteral("."),
                    tav::MsgKind::Warning);
            });
        }
        // A report named on the command line (the desktop entry's file) is
        // opened as Open opens it, with its questions and messages.
        std::vector<std::string> arguments;
        for (const QString& argument : QCoreApplication::arguments().mid(1)) {
            arguments.push_back(QFile::encodeName(argument).toStdString());
        }
        const std::vector<std::string> files = tav::FileArguments(arguments);
        if (!files.empty()) {
            TForm1* form = windows.Form1.get();
            const QString path =
                QFile::decodeName(tav::FileFromFolder(files.front(), startFolder).c_str());
            QTimer::singleShot(0, form, [form, path] {
                form->RunCommand([form, path] { form->OpenReportFile(path); });
            });
        }
        QApplication::exec();
        return 0;
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("?");
    }
    platform.MessageDialog(failure, tav::MsgKind::Error, tav::kBtnOk);
    return 0;
}
