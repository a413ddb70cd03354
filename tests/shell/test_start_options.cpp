// The program's own options and the folder the desktop launcher starts it
// in: which folder, that it is created and entered, and that a folder that
// cannot be used leaves the current directory as it was.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/settings/StartOptions.h"

using tav::StartOptions;

// Lets StartOptions::Action values be used as a QTest data column.
Q_DECLARE_METATYPE(StartOptions::Action)

namespace {

// Restores the current directory after each test.
class CwdGuard {
  public:
    // Saves the current directory on construction, and the destructor goes back to it. This holds
    // even when a failed QVERIFY leaves the test early, so one test's change of directory cannot
    // move the next test.
    CwdGuard() : saved_(QDir::currentPath()) {}
    ~CwdGuard() { QDir::setCurrent(saved_); }
    // Copying is deleted so that only one object restores the saved directory.
    CwdGuard(const CwdGuard&) = delete;
    CwdGuard& operator=(const CwdGuard&) = delete;

  private:
    QString saved_;
};

}  // namespace

class TestStartOptions : public QObject {
    Q_OBJECT

  private slots:
    // Each row gives the arguments, the expected action, whether the data folder is used, and the
    // folder given. A bare --data-dir sets useDataDir and leaves dataDir empty.
    void parse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<StartOptions::Action>("action");
        QTest::addColumn<bool>("useDataDir");
        QTest::addColumn<QString>("dataDir");
        using A = StartOptions::Action;
        QTest::newRow("none: as from a terminal") << QStringList{} << A::Run << false << "";
        // Options the program does not know, such as Qt's own, are passed over without changing
        // anything.
        QTest::newRow("Qt's own options pass")
            << QStringList{"-platform", "xcb", "-style", "x"} << A::Run << false << "";
        QTest::newRow("launcher") << QStringList{"--data-dir"} << A::Run << true << "";
        // The folder is taken whole from after the '=', space included.
        QTest::newRow("explicit folder")
            << QStringList{"--data-dir=/srv/w d"} << A::Run << true << "/srv/w d";
        // The bare --data-dir after --data-dir=/a empties the folder again: the last form given
        // decides both fields.
        QTest::newRow("last one counts")
            << QStringList{"--data-dir=/a", "--data-dir"} << A::Run << true << "";
        // --version selects Version, and --data-dir given before it still takes effect.
        QTest::newRow("version") << QStringList{"--data-dir", "--version"} << A::Version << true
                                 << "";
        // -h wins over the earlier --version. With help chosen, useDataDir is expected to stay
        // false even though --data-dir follows.
        QTest::newRow("help wins")
            << QStringList{"--version", "-h", "--data-dir"} << A::Help << false << "";
        // Nothing after -- is read as an option, so --help and --data-dir there change nothing.
        QTest::newRow("after --") << QStringList{"--", "--help", "--data-dir"} << A::Run << false
                                  << "";
        // Only the exact spelling counts. A longer name, a single dash or a missing hyphen is
        // ignored, not refused, and the action stays Run.
        QTest::newRow("near misses ignored")
            << QStringList{"--data-dirx", "-data-dir", "--datadir=/x"} << A::Run << false << "";
    }
    void parse() {
        QFETCH(QStringList, args);
        QFETCH(StartOptions::Action, action);
        QFETCH(bool, useDataDir);
        QFETCH(QString, dataDir);
        // ParseStartOptions takes std::strings, so the row's QStrings are converted in order.
        std::vector<std::string> list;
        for (const QString& a : args) {
            list.push_back(a.toStdString());
        }
        const StartOptions o = tav::ParseStartOptions(list);
        QCOMPARE(o.action, action);
        QCOMPARE(o.useDataDir, useDataDir);
        QCOMPARE(QString::fromStdString(o.dataDir), dataDir);
    }

    // The files named on a command line Qt has taken its options from, and
    // a relative one found from the folder the program was started in.
    void filesNamedOnTheCommandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("files");
        // --data-dir on its own names no file.
        QTest::newRow("none") << QStringList{"--data-dir"} << QStringList{};
        QTest::newRow("the launcher's file")
            << QStringList{"--data-dir", "/home/u/r 1.htm"} << QStringList{"/home/u/r 1.htm"};
        // Options are skipped wherever they stand, so only the plain name is left.
        QTest::newRow("options around it")
            << QStringList{"a.htm", "--data-dir=/x", "-v"} << QStringList{"a.htm"};
        // After -- even a name starting with a dash is a file.
        QTest::newRow("after --") << QStringList{"--", "-odd.htm", "b.txt"}
                                  << QStringList{"-odd.htm", "b.txt"};
    }
    void filesNamedOnTheCommandLine() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, files);
        std::vector<std::string> list;
        for (const QString& a : args) {
            list.push_back(a.toStdString());
        }
        QStringList got;
        for (const std::string& f : tav::FileArguments(list)) {
            got << QString::fromStdString(f);
        }
        QCOMPARE(got, files);
        // FileFromFolder joins a relative name to the folder with one slash: "/start/" and
        // "../r.htm" give "/start/../r.htm", with ".." kept as is. An absolute name comes back
        // unchanged, and with no folder the name stays relative.
        QCOMPARE(tav::FileFromFolder("r.htm", "/start/here"), std::string("/start/here/r.htm"));
        QCOMPARE(tav::FileFromFolder("../r.htm", "/start/"), std::string("/start/../r.htm"));
        QCOMPARE(tav::FileFromFolder("/abs/r.htm", "/start"), std::string("/abs/r.htm"));
        QCOMPARE(tav::FileFromFolder("r.htm", ""), std::string("r.htm"));
    }

    // "-" in either column stands for an unset variable and is passed as nullptr; "" is a variable
    // that is set but empty.
    void userDataDir_data() {
        QTest::addColumn<QString>("xdg");   // "-": not set
        QTest::addColumn<QString>("home");  // "-": not set
        QTest::addColumn<QString>("expected");
        // An absolute XDG_DATA_HOME is used as it is, with "/tavelin" added.
        QTest::newRow("XDG_DATA_HOME") << "/x/data"
                                       << "/home/u"
                                       << "/x/data/tavelin";
        QTest::newRow("home") << "-"
                              << "/home/u"
                              << "/home/u/.local/share/tavelin";
        // An empty or relative XDG_DATA_HOME is treated like an unset one, and the path is built
        // from home.
        QTest::newRow("empty XDG_DATA_HOME") << ""
                                             << "/home/u"
                                             << "/home/u/.local/share/tavelin";
        QTest::newRow("relative XDG_DATA_HOME ignored") << "data"
                                                        << "/home/u"
                                                        << "/home/u/.local/share/tavelin";
        // A trailing slash on home is not doubled: "/home/u/" gives
        // "/home/u/.local/share/tavelin".
        QTest::newRow("home with a slash") << "-"
                                           << "/home/u/"
                                           << "/home/u/.local/share/tavelin";
        // Home "/" gives "/.local/share/tavelin", again without a doubled slash.
        QTest::newRow("home is /") << "-"
                                   << "/"
                                   << "/.local/share/tavelin";
        // With no usable home and no usable XDG_DATA_HOME the result is empty.
        QTest::newRow("neither") << "-"
                                 << "-"
                                 << "";
        QTest::newRow("empty home") << "-"
                                    << ""
                                    << "";
    }
    void userDataDir() {
        QFETCH(QString, xdg);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        // `x` and `h` live until the call returns, so the c_str() pointers passed to UserDataDir
        // stay valid.
        const std::string x = xdg.toStdString();
        const std::string h = home.toStdString();
        QCOMPARE(QString::fromStdString(tav::UserDataDir(xdg == "-" ? nullptr : x.c_str(),
                                                         home == "-" ? nullptr : h.c_str())),
                 expected);
    }

    void entersAndCreatesTheFolder() {
        // The guard outlives `tmp` and returns to the starting directory after EnterDataDir has
        // moved into the temporary folder.
        const CwdGuard guard;
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        // The first start creates the missing folders, private to the user.
        const QString dir = tmp.path() + "/share/tavelin";
        // An empty returned string means success. The trailing slash shows that a path ending in
        // '/' is accepted.
        QCOMPARE(QString::fromStdString(tav::EnterDataDir(dir.toStdString() + "/")), QString());
        // canonicalPath resolves any links in the temporary path, the same way the current
        // directory is reported.
        QCOMPARE(QDir::currentPath(), QDir(dir).canonicalPath());
        struct stat st {};
        QCOMPARE(stat(dir.toLocal8Bit().constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777U, 0700U);
        // config.cfg, written by its plain name, lands there.
        QFile cfg(QStringLiteral("config.cfg"));
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        cfg.close();
        QVERIFY(QFile::exists(dir + "/config.cfg"));
        // Later starts find it in place and keep what is in it.
        QDir::setCurrent(tmp.path());
        // This time the path has no trailing slash, and the folder already exists; both must
        // succeed.
        QCOMPARE(QString::fromStdString(tav::EnterDataDir(dir.toStdString())), QString());
        QVERIFY(QFile::exists(QStringLiteral("config.cfg")));
    }

    void unusableFolderLeavesTheCurrentDirectory_data() {
        QTest::addColumn<QString>("dir");    // relative to the temporary folder
        QTest::addColumn<QString>("named");  // the path the reason names
        // "file" is a regular file the test creates. Nothing can be made below it, and it cannot
        // be entered as a folder.
        QTest::newRow("a file in the way") << "file/tavelin"
                                           << "file/tavelin";
        QTest::newRow("the folder is a file") << "file"
                                              << "file";
        // An empty path must fail too; its reason is only checked to be non-empty.
        QTest::newRow("not set") << ""
                                 << "";
    }
    void unusableFolderLeavesTheCurrentDirectory() {
        QFETCH(QString, dir);
        QFETCH(QString, named);
        const CwdGuard guard;
        QTemporaryDir tmp;
        QFile file(tmp.path() + "/file");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QDir::setCurrent(tmp.path());
        const QString before = QDir::currentPath();
        // An empty `dir` gives an empty path, not the temporary folder followed by a slash.
        const QString full = dir.isEmpty() ? QString() : tmp.path() + "/" + dir;
        const QString reason = QString::fromStdString(tav::EnterDataDir(full.toStdString()));
        QVERIFY(!reason.isEmpty());
        if (!named.isEmpty()) {
            // The reason starts with the full path and ": ", for example "<tmp>/file/tavelin: "
            // followed by the cause.
            QVERIFY2(reason.startsWith(tmp.path() + "/" + named + ": "), qPrintable(reason));
        }
        // After every failure the current directory is the one from before the call.
        QCOMPARE(QDir::currentPath(), before);
    }
};

// Creates a QCoreApplication without any GUI.
QTEST_GUILESS_MAIN(TestStartOptions)
#include "test_start_options.moc"
