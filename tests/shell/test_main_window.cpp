// The main window as the user meets it: start-up from config.cfg, the
// controls with their names, the view modes and connection states, the two
// interface languages, the company name and the wrapper every command runs in.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <stdexcept>

#include "core/SimHarness.h"
#include "core/link/CommPort.h"
#include "core/platform/Cp1250.h"
#include "core/records/ColumnModel.h"
#include "core/texts/Texts.h"
#include "desktop/dialogs/AboutBox.h"
#include "desktop/dialogs/HelpForms.h"
#include "desktop/platform/QtText.h"
#include "desktop/platform/QtTexts.h"
#include "desktop/style/Colors.h"
#include "desktop/table/GridModel.h"
#include "gui/WindowFixture.h"

using tav::test::WindowFixture;
using State = TForm1::ConnectionState;
using tav::FromUtf8;

namespace {

// Returns the colour the palette gives the Window role. The tests compare it with the named
// colours that the form paints on Label1, ToolBar1 and the legend bar. It reads the palette, not
// pixels on screen, so it works before the window is shown.
QColor Background(const QWidget* widget) {
    return widget->palette().color(QPalette::Window);
}

// Returns the WindowText role, which is the text colour of a label. This is how the tests tell
// white English captions from black Polish ones on the same red background.
QColor Foreground(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText);
}

// The objectNames of a menu's entries, separators included, in order.
QStringList EntryNames(const QMenu* menu) {
    // Separators are listed too, because every action goes in. Each name is taken from the action
    // itself, so a submenu appears under its action's objectName and not under its menu's
    // objectName.
    QStringList names;
    for (const QAction* action : menu->actions()) {
        names << action->objectName();
    }
    return names;
}

// A caption as the user reads it: without the '&' that marks its mnemonic.
QString NoMnemonic(QString text) {
    // The caption is taken by value, so the caller's string keeps its '&'. Every ampersand is
    // removed, not only the first one.
    return text.remove(QLatin1Char('&'));
}

// Only non-separator entries are collected, and their captions keep any '&'. The expected lists in
// the tests therefore carry no mnemonic marks.
QStringList EntryTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts << action->text();
        }
    }
    return texts;
}

// Runs `inside` once the next modal window is up, then closes that window,
// so a test can look at what a command shows modally.
void WhenModalShows(std::function<void(QWidget*)> inside) {
    // A zero timer runs the lambda once the event loop next runs. When the caller then triggers a
    // command that calls exec(), that loop is the modal one, so the lambda sees the window the
    // command opened. The call must come before the trigger.
    QTimer::singleShot(0, [inside = std::move(inside)] {
        // Takes the topmost modal widget that the application currently has.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            // Records a failure against the running test function. It returns without closing
            // anything, because there is no window to close.
            QTest::qFail("no modal window came up", __FILE__, __LINE__);
            return;
        }
        // Runs the test's inspection while the modal window is still up and still holds its state.
        inside(modal);
        // Closing the window ends its exec loop, so the command that opened it returns control to
        // the test.
        modal->close();
    });
}

// The elements of the view-mode table and whether each is shown (widgets)
// or enabled (menus and menu items). The four text items of the Edit menu
// count only while that menu can be reached.
QStringList ViewElementsOn(TForm1& form) {
    // Pairs a control name with the state the test counts for it. Widgets count as on when shown,
    // actions count as on when enabled.
    struct Element {
        const char* name;
        bool on;
    };
    // Computed once and applied to the four gated items below. An item that is enabled inside an
    // unreachable menu is therefore not listed.
    const bool editMenu = TForm1::IsMenuEnabled(form.Edycja1);
    // The result lists names in the order of this table. Zastpnazwlokalizacji1,
    // Trybrcznejedycjitabeli1 and Usuzaz1 sit in the Edit menu as well, but they are read straight
    // from isEnabled, without the Edit menu gate.
    const Element elements[] = {
        {"Pulpit", TForm1::IsShown(form.Pulpit)},
        {"Grid", TForm1::IsShown(form.Grid)},
        {"PasekObjasnieniaOceny", TForm1::IsShown(form.PasekObjasnieniaOceny)},
        {"ToolBar2", TForm1::IsShown(form.ToolBar2)},
        {"Label7", TForm1::IsShown(form.Label7)},
        {"SpeedButton3", TForm1::IsShown(form.SpeedButton3)},
        {"N23", form.N23->isEnabled()},
        {"PrintSetup1", TForm1::IsShown(form.PrintSetup1)},
        {"SpeedButton5", TForm1::IsShown(form.SpeedButton5)},
        {"SpeedButton17", TForm1::IsShown(form.SpeedButton17)},
        {"SpeedButton10", TForm1::IsShown(form.SpeedButton10)},
        {"SpeedButton19", TForm1::IsShown(form.SpeedButton19)},
        {"SpeedButton18", TForm1::IsShown(form.SpeedButton18)},
        {"SpeedButton15", TForm1::IsShown(form.SpeedButton15)},
        {"SpeedButton16", TForm1::IsShown(form.SpeedButton16)},
        {"SpeedButton20", TForm1::IsShown(form.SpeedButton20)},
        {"SpeedButton21", TForm1::IsShown(form.SpeedButton21)},
        {"Edycja1", editMenu},
        {"Kopiuj1", editMenu && form.Kopiuj1->isEnabled()},
        {"Wklej1", editMenu && form.Wklej1->isEnabled()},
        {"Znajd1", editMenu && form.Znajd1->isEnabled()},
        {"Zastp1", editMenu && form.Zastp1->isEnabled()},
        {"Zastpnazwlokalizacji1", form.Zastpnazwlokalizacji1->isEnabled()},
        {"Trybrcznejedycjitabeli1", form.Trybrcznejedycjitabeli1->isEnabled()},
        {"Usuzaz1", form.Usuzaz1->isEnabled()},
        {"Podgldraportuzgrzewania1", form.Podgldraportuzgrzewania1->isEnabled()},
    };
    // Collects the names whose flag is set, in table order. With only Label7 on, the result is
    // {"Label7"}, the list that start-up and the empty view expect.
    QStringList on;
    for (const Element& e : elements) {
        if (e.on) {
            on << QString::fromLatin1(e.name);
        }
    }
    return on;
}

// Lists the download buttons that are shown, then the Tools menu if it is enabled, in that fixed
// order. The connected row of the connection-state test expects exactly this order, all six names.
QStringList ConnectionElementsOn(TForm1& form) {
    QStringList on;
    // Pointers to QToolButton let the objectName be read straight from each button.
    for (QToolButton* b : {form.SpeedButton7, form.SBPobierzOkres, form.SBPobierzCalosc,
                           form.SBPobierzNowe, form.SBKasuj}) {
        if (TForm1::IsShown(b)) {
            on << b->objectName();
        }
    }
    // The Tools menu goes through IsMenuEnabled, like the Edit menu, and is not tested with
    // isEnabled on its action.
    if (TForm1::IsMenuEnabled(form.Narzdzia1)) {
        on << QStringLiteral("Narzdzia1");
    }
    return on;
}

// The modes a test passes through, each entered by its helper.
enum class Mode { Empty, TextDownloaded, TextOpened, TableWithRecords, TableWithoutRecords };

// Maps each Mode to a view helper. In EnterTextView the flag tells a download (true) from an
// opened file (false). In EnterTableView it tells whether records are present. The _data rows show
// what each flag adds.
void Enter(TForm1& form, Mode mode) {
    switch (mode) {
        case Mode::Empty:
            form.EnterEmptyView();
            break;
        case Mode::TextDownloaded:
            form.EnterTextView(true);
            break;
        case Mode::TextOpened:
            form.EnterTextView(false);
            break;
        case Mode::TableWithRecords:
            form.EnterTableView(true);
            break;
        case Mode::TableWithoutRecords:
            form.EnterTableView(false);
            break;
    }
}

// Elements that are on in both text views. The download row adds PrintSetup1, SpeedButton5,
// Trybrcznejedycjitabeli1 and Usuzaz1. The opened-file row is exactly this list, once the print
// tools are left out.
const QStringList kTextViewCommon = {
    "Pulpit",        "Label7",        "SpeedButton3",  "N23",     "SpeedButton17",
    "SpeedButton10", "SpeedButton19", "SpeedButton18", "Edycja1", "Kopiuj1",
    "Wklej1",        "Znajd1",        "Zastp1"};
// Elements that are on in both table views. The row with records adds SpeedButton3 and N23.
const QStringList kTableViewCommon = {"Grid",
                                      "PasekObjasnieniaOceny",
                                      "ToolBar2",
                                      "Label7",
                                      "PrintSetup1",
                                      "SpeedButton5",
                                      "SpeedButton15",
                                      "SpeedButton16",
                                      "SpeedButton20",
                                      "SpeedButton21",
                                      "Edycja1",
                                      "Zastpnazwlokalizacji1",
                                      "Trybrcznejedycjitabeli1",
                                      "Usuzaz1",
                                      "Podgldraportuzgrzewania1"};

// A 100-byte company name with Polish letters as single Windows-1250 bytes.
std::string HundredByteName() {
    // 91 ASCII bytes plus nine bytes above 0x7F, 100 bytes in all, which fills the stored field
    // exactly. The 101-byte row appends 'Z' after the high bytes and expects exactly these 100
    // bytes back.
    return std::string(91, 'a') + "\xB9\xEA\x9C\xE6\xBF\x9F\xF3\xB3\xF1";
}

}  // namespace

// QTest runs the private slots in declaration order. Each slot ending in _data supplies rows to
// the slot of the same name without the suffix, and that slot runs once per row. Every test builds
// its own WindowFixture, so no window state carries over from one test to the next.
class TestMainWindow : public QObject {
    Q_OBJECT

  private slots:
    // ------------------------------------------------------------ start-up
    void startsInEnglishWithoutAUsableConfig_data();
    void startsInEnglishWithoutAUsableConfig();
    void startsInPolishWithTheStoredCompanyName();
    void startCreatesTheNineWindows();
    void settingsFileIsTheOneInTheCurrentDirectory();

    // ------------------------------------------------------------ controls
    void everyControlExistsInItsPlace();
    void everyLanguageTextReachesItsControl();
    void menuBarEntriesHaveMnemonics();
    void viewModesSetEveryControlOfTheirTable_data();
    void viewModesSetEveryControlOfTheirTable();
    void tableFillsTheClientArea();
    void connectionStatesSetEveryControlOfTheirTable_data();
    void connectionStatesSetEveryControlOfTheirTable();

    // ------------------------------------------------------------ languages
    void switchingLanguageRemindsOnceInTheNewLanguage();
    void toolsMenuReadsAsTheButtonHints();
    void contextMenusStayPolishTheCompanyLabelFollows();
    void languageSwitchRelabelsTheConnectionPanelOfAnOpenPort();
    void messagesFollowTheInterfaceLanguage_data();
    void messagesFollowTheInterfaceLanguage();

    // ------------------------------------------------------------ company name
    void companyNameIsStoredInAtMost100Bytes_data();
    void companyNameIsStoredInAtMost100Bytes();
    void savingKeepsTheReservedBytes();
    void plusTwiceLeavesOneListEntry();
    void plusReportsAFailedWrite();

    // ------------------------------------------------------------ small commands
    void statusShowsTextAndColour();
    void periodBoxRefusesEditing();
    void helpOpensTheWindowOfTheLanguage();
    void aboutBoxShowsTheVersionLabelOfTheLanguage();
    void failingCommandShowsItsErrorAndTheProgramGoesOn();
    void closingWithNothingShownWritesTheSettings();
};

// ------------------------------------------------------------ start-up

void TestMainWindow::startsInEnglishWithoutAUsableConfig_data() {
    // present chooses whether the fixture writes a file at all. config holds that file's bytes,
    // and company is the name the combo box must then show.
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("company");
    // Files that would start in Polish with a name if they were read.
    const QByteArray polish = WindowFixture::MakeConfig(0, "Firma");
    QTest::newRow("no config.cfg") << false << QByteArray() << QString();
    // One byte short of 123, so the file is not read.
    QTest::newRow("122 bytes") << true << polish.left(122) << QString();
    // One byte over 123, so it is rejected just like the short file. Only the exact length is
    // accepted.
    QTest::newRow("124 bytes") << true << (polish + '\0') << QString();
    // A language byte the program never writes is taken as English; the
    // file itself is used.
    QTest::newRow("language byte 7")
        << true << WindowFixture::MakeConfig(7, "Firma") << QStringLiteral("Firma");
}

void TestMainWindow::startsInEnglishWithoutAUsableConfig() {
    QFETCH(bool, present);
    QFETCH(QByteArray, config);
    QFETCH(QString, company);
    // The constructor with bytes writes config.cfg first, and the default constructor leaves none.
    // make_unique is used in both cases so that fx has one type.
    auto fx = present ? std::make_unique<WindowFixture>(config) : std::make_unique<WindowFixture>();
    TForm1& form = fx->Form();

    // InterfaceLanguage 1 is English and 0 is Polish, as the language tests below confirm.
    QCOMPARE(form.InterfaceLanguage, std::uint8_t{1});
    QCOMPARE(form.Label1->text(), QStringLiteral("Welder disconnected"));
    // The English disconnected caption is white on red. The Polish one is black on the same red.
    QCOMPARE(Foreground(form.Label1), tav::colors::clWhite());
    QCOMPARE(Background(form.Label1), tav::colors::clRed());
    QCOMPARE(Background(form.ToolBar1), tav::colors::clRed());
    QCOMPARE(form.ComboBox1->currentText(), company);
    // The stored name is the only list entry. With no usable name the list is empty, so "122
    // bytes" gives count 0 and "language byte 7" gives count 1.
    QCOMPARE(form.ComboBox1->count(), company.isEmpty() ? 0 : 1);
    QCOMPARE(form.SpeedButton1->toolTip(), QStringLiteral("Clear screen"));
    QCOMPARE(NoMnemonic(form.Plik1->title()), QStringLiteral("File"));
    // ColumnHeadings()[1] holds the English headings and [0] the Polish ones. Only the first
    // column is checked.
    QCOMPARE(form.GridModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
             tav::FromCp1250(tav::records::ColumnHeadings()[1][0]));
    QCOMPARE(form.StatusPanelText(0), QString());
    // A missing, short or unknown-language file raises no message at start-up.
    QVERIFY(fx->Platform().Messages().empty());
    // Start-up only reads the file.
    QCOMPARE(fx->ReadConfig(), config);
    QCOMPARE(QFileInfo::exists(fx->ConfigPath()), present);

    // The rest of the window as constructed.
    QCOMPARE(form.Caption(), QStringLiteral("Tavelin"));
    QCOMPARE(form.Label7->text(), QStringLiteral("Tavelin 3.2"));
    // The rest of the initial state: not connected, DocumentLanguage -1, nothing modified, not in
    // table edit mode, and port COM5 closed.
    QVERIFY(!form.Connected);
    QCOMPARE(form.DocumentLanguage, std::int8_t{-1});
    QVERIFY(!form.DataModified);
    QVERIFY(!form.TableEditMode);
    QVERIFY(!form.Port.IsOpen());
    QCOMPARE(form.Port.GetPortName(), std::string("COM5"));
    // The empty view: only Label7 is on, and no connection element is shown.
    QCOMPARE(ViewElementsOn(form), QStringList{"Label7"});
    QCOMPARE(ConnectionElementsOn(form), QStringList());
}

void TestMainWindow::startsInPolishWithTheStoredCompanyName() {
    // FromUtf8 turns the UTF-8 literal into a QString. The next line encodes it in the single-byte
    // encoding the file stores.
    const QString name = FromUtf8("Zakład Usług Spawalniczych Łódź");
    const std::string bytes = tav::cp1250::FromUtf8(name.toStdString());
    // 31 letters give 31 bytes. Any letter encoded as two bytes would break the comparison.
    QCOMPARE(bytes.size(), std::size_t(name.size()));  // one byte a letter
    WindowFixture fx(WindowFixture::MakeConfig(0, bytes));
    TForm1& form = fx.Form();

    QCOMPARE(form.InterfaceLanguage, std::uint8_t{0});
    QCOMPARE(form.ComboBox1->currentText(), name);
    QCOMPARE(form.ComboBox1->count(), 1);
    QCOMPARE(form.ComboBox1->itemText(0), name);
    // CompanyName returns the stored bytes unchanged, not the text shown in the combo box.
    QCOMPARE(form.CompanyName(), bytes);
    QCOMPARE(form.Label1->text(), FromUtf8("Zgrzewarka niepodłączona"));
    // The Polish caption is black on red, while the English caption at start-up is white on red.
    QCOMPARE(Foreground(form.Label1), tav::colors::clBlack());
    QCOMPARE(Background(form.Label1), tav::colors::clRed());
    QCOMPARE(form.SpeedButton1->toolTip(), FromUtf8("Wyczyść ekran"));
    QCOMPARE(NoMnemonic(form.Plik1->title()), QStringLiteral("Plik"));
    QCOMPARE(form.GridModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
             tav::FromCp1250(tav::records::ColumnHeadings()[0][0]));
    QVERIFY(fx.Platform().Messages().empty());
}

void TestMainWindow::startCreatesTheNineWindows() {
    // Windows() holds the windows as owning pointers, and Others() holds the form's own pointers
    // to them. The checks below are identity checks, so each attached pointer must be the very
    // window the set owns.
    WindowFixture fx;
    tav::AppWindows& w = fx.Windows();
    const TForm1::Windows& attached = fx.Form().Others();
    // All nine windows must exist right after construction, before Show.
    QVERIFY(w.Form1 && w.Form2 && w.Wyszukaj && w.AboutBox && w.Postep && w.Form9 && w.Form10 &&
            w.HelpFormPolski && w.HelpFormEnglish);
    QCOMPARE(static_cast<void*>(attached.Form2), static_cast<void*>(w.Form2.get()));
    QCOMPARE(static_cast<void*>(attached.Wyszukaj), static_cast<void*>(w.Wyszukaj.get()));
    QCOMPARE(static_cast<void*>(attached.AboutBox), static_cast<void*>(w.AboutBox.get()));
    QCOMPARE(static_cast<void*>(attached.Postep), static_cast<void*>(w.Postep.get()));
    QCOMPARE(static_cast<void*>(attached.Form9), static_cast<void*>(w.Form9.get()));
    QCOMPARE(static_cast<void*>(attached.Form10), static_cast<void*>(w.Form10.get()));
    QCOMPARE(static_cast<void*>(attached.HelpFormPolski),
             static_cast<void*>(w.HelpFormPolski.get()));
    QCOMPARE(static_cast<void*>(attached.HelpFormEnglish),
             static_cast<void*>(w.HelpFormEnglish.get()));
    // None of them shows before the program shows the main window.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
    }
    fx.Show();
    // Show brings the main window up maximized.
    QVERIFY(fx.Form().isMaximized());
}

void TestMainWindow::settingsFileIsTheOneInTheCurrentDirectory() {
    // The fixture's directory is the current one; the program's own start
    // names config.cfg without a path.
    WindowFixture fx(WindowFixture::MakeConfig(0, "Tutaj"));
    {
        // Builds a second, independent window set from the same platform, which reads config.cfg
        // in the current directory. The scope destroys it before the directory is changed.
        tav::AppWindows run = tav::CreateAppWindows(fx.Platform());
        QCOMPARE(run.Form1->ComboBox1->currentText(), QStringLiteral("Tutaj"));
    }
    QDir dir(fx.Dir());
    // The new subdirectory holds no config.cfg. The window built next must therefore start in
    // English with an empty list.
    QVERIFY(dir.mkdir(QStringLiteral("other")));
    QVERIFY(QDir::setCurrent(dir.filePath(QStringLiteral("other"))));
    tav::AppWindows run = tav::CreateAppWindows(fx.Platform());
    QCOMPARE(run.Form1->InterfaceLanguage, std::uint8_t{1});
    QCOMPARE(run.Form1->ComboBox1->currentText(), QString());
    run.Form1->ComboBox1->setEditText(QStringLiteral("Tam"));
    // Clicking "+" writes the 123-byte file to the new current directory.
    run.Form1->SpeedButton9->click();
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("other/config.cfg"))).size(), 123);
    // The file in the fixture's directory keeps its original bytes.
    QCOMPARE(fx.ReadConfig(), WindowFixture::MakeConfig(0, "Tutaj"));
}

// ------------------------------------------------------------ controls

void TestMainWindow::everyControlExistsInItsPlace() {
    WindowFixture fx;
    TForm1& form = fx.Form();

    // ToolBar1 left to right, the status label last.
    const QStringList toolBar1 = {
        "SpeedButton1",  "SpeedButton2",  "SpeedButton3",  "PrintSetup1",    "SpeedButton5",
        "Label3",        "SpeedButton17", "SpeedButton10", "SpeedButton19",  "SpeedButton18",
        "SpeedButton15", "SpeedButton16", "SpeedButton20", "SpeedButton21",  "Label4",
        "SpeedButton8",  "Label6",        "SpeedButton7",  "SBPobierzOkres", "SBPobierzCalosc",
        "SBPobierzNowe", "Label8",        "SBKasuj",       "Label5",         "SpeedButton12",
        "SpeedButton11", "Label1"};
    const QStringList toolBar2 = {"Label2", "ComboBox1", "SpeedButton9",
                                  "Edit3",  "Panel1",    "Edit2"};
    // Walks the bar's layout in order and skips items with no widget, such as spacers. The result
    // is the left-to-right order of the named controls.
    const auto names = [](QWidget* bar) {
        QStringList found;
        QLayout* layout = bar->layout();
        for (int i = 0; i < layout->count(); ++i) {
            if (QWidget* w = layout->itemAt(i)->widget()) {
                found << w->objectName();
            }
        }
        return found;
    };
    QCOMPARE(names(fx.Control<QWidget>("ToolBar1")), toolBar1);
    QCOMPARE(names(fx.Control<QWidget>("ToolBar2")), toolBar2);
    // mid drops the last name, Label1, whose width is not fixed. Every other Label is a 13-pixel
    // gap. Buttons are 25 by 21, except SpeedButton8 at 65 and SBPobierzCalosc at 20.
    for (const QString& name : toolBar1.mid(0, toolBar1.size() - 1)) {
        // Control takes a C string, so each name is converted to Latin-1 bytes for the lookup.
        QWidget* w = fx.Control<QWidget>(name.toLatin1().constData());
        if (name.startsWith(QLatin1String("Label"))) {
            QCOMPARE(w->width(), 13);
        } else {
            const int width = name == QLatin1String("SpeedButton8")      ? 65
                              : name == QLatin1String("SBPobierzCalosc") ? 20
                                                                         : 25;
            QVERIFY2(qobject_cast<QToolButton*>(w) != nullptr, qPrintable(name));
            QCOMPARE(w->size(), QSize(width, 21));
        }
    }
    QVERIFY(form.SpeedButton21->isCheckable());
    QCOMPARE(form.SpeedButton9->text(), QStringLiteral("+"));
    QVERIFY(form.ComboBox1->isEditable());
    QVERIFY(form.Edit2->isReadOnly());
    QVERIFY(!form.Edit3->isReadOnly());

    // The rest of the window, top to bottom.
    for (const char* name :
         {"Grid", "Pulpit", "Label7", "PasekObjasnieniaOceny", "LabelObjZgrz1", "LabelObjZgrz2",
          "LabelObjZgrz3", "StatusBar", "MainMenu1", "PopupMenu1", "PopupMenuPulpit"}) {
        // Only the lookup runs here. The returned widget is not used.
        fx.Control<QWidget>(name);
    }
    // The grid model has 17 columns.
    QCOMPARE(form.GridModel->columnCount(), 17);
    QCOMPARE(Background(form.PasekObjasnieniaOceny), QColor(0xFF, 0xFF, 0xC6));
    QCOMPARE(Foreground(form.Label7), tav::colors::clTeal());
    QCOMPARE(Foreground(form.Label2), tav::colors::clBlue());
    QCOMPARE(Background(form.centralWidget()), tav::colors::clGray());

    // The menus: top items, then every menu's entries and separators.
    QStringList top;
    // An entry that opens a submenu is named by its menu's objectName. A plain action is named by
    // its own objectName, which is how Poczsizezgrzewark1 appears in the top-level list.
    for (const QAction* a : form.MainMenu1->actions()) {
        top << (a->menu() != nullptr ? a->menu()->objectName() : a->objectName());
    }
    QCOMPARE(top, (QStringList{"Plik1", "Edycja1", "Narzdzia1", "Jzyk1", "Poczsizezgrzewark1",
                               "Pomoc1"}));
    // Besides the design's entries: the recent files after Open, find next
    // after replace, the PDF and spreadsheet exports after preview, and the
    // archive.
    QCOMPARE(EntryNames(form.Plik1),
             (QStringList{"N01", "N13", "OstatniePliki1Entry", "N23", "N1", "N32", "N41", "N2",
                          "Podgldraportuzgrzewania1", "EksportujPDF1", "EksportujXLSX1", "N9",
                          "Archiwum1", "NArchiwum", "N51"}));
    QCOMPARE(
        EntryNames(form.Edycja1),
        (QStringList{"Kopiuj1", "Wklej1", "N3", "Znajd1", "Zastp1", "Znajdznastepny1",
                     "Zastpnazwlokalizacji1", "N5", "Trybrcznejedycjitabeli1", "N6", "Usuzaz1"}));
    QCOMPARE(EntryNames(form.Narzdzia1),
             (QStringList{"N11", "N21", "N31", "Pobierznowe1", "N42", "Zmienazwlokalizacji1", "N10",
                          "Pobierzcazawartopamiciwpostacitekstowej1"}));
    QCOMPARE(EntryNames(form.Jzyk1), (QStringList{"Polski1", "Angielski1"}));
    QCOMPARE(EntryNames(form.Pomoc1), (QStringList{"N12", "N22"}));
    QCOMPARE(EntryNames(form.PopupMenu1), (QStringList{"w1", "N4", "Usuzaznaczonezgrzewy1"}));
    QCOMPARE(EntryNames(form.PopupMenuPulpit),
             (QStringList{"Kopiuj2", "Wklej2", "N7", "Znajd2", "Znajdizaspdowolnytekst1", "N8",
                          "Zaznaczwszystko1"}));
    // Each of these names must be a separator action. N23 is missing on purpose: it is a real item
    // that the view-mode table switches.
    for (const char* sep : {"N1", "N2", "N9", "N3", "N5", "N6", "N42", "N10", "N4", "N7", "N8"}) {
        QVERIFY2(fx.Control<QAction>(sep)->isSeparator(), sep);
    }
    // Connecting to the welder is a direct command on the menu bar and opens no submenu.
    QVERIFY(form.Poczsizezgrzewark1->menu() == nullptr);

    // The status bar's two panels, as wide as designed while the window
    // has room for them and the totals beside them; narrower, down to
    // their text, in a narrow window, where the totals stay whole.
    auto* panel0 = fx.Control<QLabel>("StatusPanel0");
    auto* panel1 = fx.Control<QLabel>("StatusPanel1");
    // The table view is the view that shows the status totals, which are checked to be visible
    // below.
    form.EnterTableView(true);
    form.resize(1500, 600);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // At a width of 1500 both panels keep their designed widths of 400 and 500.
    QCOMPARE(panel0->width(), 400);
    QCOMPARE(panel1->width(), 500);
    QVERIFY(!form.StatusTotals->isHidden());
    // A panel text gives panel 1 a minimum width of its own. When the window narrows, the panel
    // may shrink only down to that text.
    form.SetStatusPanelText(1, QStringLiteral("ZT-400 v1.3"));
    form.resize(900, 600);
    // QTRY_VERIFY keeps the event loop running until the relayout after the resize has happened.
    QTRY_VERIFY(panel1->width() < 500);
    QVERIFY(panel0->width() < 400);
    QVERIFY(panel1->width() >= panel1->minimumSizeHint().width());
    // At 900 pixels the totals keep their full size hint, while the two panels give up the width.
    QCOMPARE(form.StatusTotals->width(), form.StatusTotals->sizeHint().width());
    // The connected welder's panel stays whole too, in the longer Polish
    // words; the two panels give way.
    form.InterfaceLanguage = 0;
    form.ApplyInterfaceLanguage();
    // Switching to Polish first makes the welder text longer. The welder panel must still reach
    // its size hint, and both panels must keep a positive width.
    form.ShowConnectedWelder("COM3", "Welder ZT-400 v2.1");
    QTRY_COMPARE(form.StatusWelder->width(), form.StatusWelder->sizeHint().width());
    QCOMPARE(form.StatusTotals->width(), form.StatusTotals->sizeHint().width());
    QVERIFY(panel0->width() > 0 && panel1->width() > 0);
}

void TestMainWindow::everyLanguageTextReachesItsControl() {
    // Every entry of the text tables names a real control, and after the
    // window is labelled each control carries the entry's text.
    WindowFixture fx;
    TForm1& form = fx.Form();
    // Both tables are checked in each language, Polish first, then English.
    for (std::uint8_t language : {std::uint8_t{0}, std::uint8_t{1}}) {
        form.InterfaceLanguage = language;
        form.ApplyInterfaceLanguage();
        for (const auto& table : {tav::text::ControlTexts(), tav::text::FixedControlTexts()}) {
            for (const tav::text::ControlText& t : table) {
                // The name carries a data pointer and a size, so the QString is built from both
                // instead of relying on a terminator.
                const QString name = QString::fromLatin1(t.name.data(), qsizetype(t.name.size()));
                QObject* target = form.findChild<QObject*>(name);
                QVERIFY2(target != nullptr, qPrintable(name));
                // English text is expected for language 1 and Polish text otherwise.
                const QString expected = FromUtf8(language == 1 ? t.en : t.pl);
                QString shown;
                // Hints are read from the tooltip. Other roles are read by the target's type: a
                // menu title, an action or label text, or a button caption. A target of none of
                // these types leaves shown empty, so it passes only if the expected text is empty.
                if (t.role == tav::text::ControlRole::Hint) {
                    auto* widget = qobject_cast<QWidget*>(target);
                    QVERIFY2(widget != nullptr, qPrintable(name));
                    shown = widget->toolTip();
                } else if (auto* menu = qobject_cast<QMenu*>(target)) {
                    shown = NoMnemonic(menu->title());
                } else if (auto* action = qobject_cast<QAction*>(target)) {
                    shown = NoMnemonic(action->text());
                } else if (auto* label = qobject_cast<QLabel*>(target)) {
                    shown = label->text();
                } else if (auto* button = qobject_cast<QAbstractButton*>(target)) {
                    shown = button->text();
                }
                // A CaptionHint entry must equal the tooltip of the control named in hintOf, not
                // the table's own text. That tooltip must be non-empty, so two empty strings
                // cannot pass as a match.
                if (t.role == tav::text::ControlRole::CaptionHint) {
                    const QString source =
                        QString::fromLatin1(t.hintOf.data(), qsizetype(t.hintOf.size()));
                    auto* button = form.findChild<QWidget*>(source);
                    QVERIFY2(button != nullptr, qPrintable(source));
                    QVERIFY(!button->toolTip().isEmpty());
                    QCOMPARE(shown, button->toolTip());
                } else {
                    QCOMPARE(shown, expected);
                }
            }
        }
    }
    // A few texts as the user reads them, spacing included.
    QCOMPARE(form.LabelObjZgrz2->text(),
             QStringLiteral("(+) Fusion correct,  accepted by pressing the OK key.     (-) "
                            "Fusion  not accepted by the user."));
    QCOMPARE(form.Edit2->toolTip(),
             QStringLiteral("Period of time of the data downloaded form the welder"));
    QCOMPARE(NoMnemonic(form.Poczsizezgrzewark1->text()), QStringLiteral("Connect to the welder"));
    form.InterfaceLanguage = 0;
    form.ApplyInterfaceLanguage();
    QCOMPARE(form.LabelObjZgrz2->text(),
             FromUtf8("(+) zgrzew prawidłowy zaakceptowany klawiszem TAK.     (-) brak akceptacji "
                      "zgrzewu klawiszem. "));
    QCOMPARE(form.SpeedButton5->toolTip(), QStringLiteral("Drukj raport"));
    QCOMPARE(NoMnemonic(form.Poczsizezgrzewark1->text()), FromUtf8("Połącz się ze zgrzewarką"));
    QCOMPARE(form.N22->text(), QStringLiteral("O Programie"));
}

void TestMainWindow::menuBarEntriesHaveMnemonics() {
    // Alt and a letter opens each entry of the menu bar, in both languages:
    // each entry's caption carries one mark, over the caption of the
    // language, and no two entries share a letter.
    WindowFixture fx;
    TForm1& form = fx.Form();
    // The six menu bar actions, taken once. Their captions are relabelled in place by each
    // language switch.
    const QList<QAction*> entries = form.MainMenu1->actions();
    for (std::uint8_t language : {std::uint8_t{0}, std::uint8_t{1}}) {
        form.InterfaceLanguage = language;
        form.ApplyInterfaceLanguage();
        QSet<QChar> letters;
        for (QAction* entry : entries) {
            const QString text = entry->text();
            // Exactly one '&' per caption, so an escaped "&&" or a second mark would fail here.
            QCOMPARE(int(text.count(QLatin1Char('&'))), 1);
            const QKeySequence mnemonic = QKeySequence::mnemonic(text);
            QVERIFY2(!mnemonic.isEmpty(), qPrintable(text));
            // The letter after '&' is lowercased before the duplicate check. With "Pomo&c", for
            // example, 'c' is the letter recorded.
            const QChar letter = text.at(text.indexOf(QLatin1Char('&')) + 1).toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(text));
            letters.insert(letter);
        }
        // Six entries and six distinct letters: no two entries share a mnemonic in either
        // language.
        QCOMPARE(int(letters.size()), 6);
    }
    QCOMPARE(form.Plik1->title(), QStringLiteral("&File"));
    QCOMPARE(form.Poczsizezgrzewark1->text(), QStringLiteral("&Connect to the welder"));
    form.InterfaceLanguage = 0;
    form.ApplyInterfaceLanguage();
    QCOMPARE(form.Narzdzia1->title(), FromUtf8("&Narzędzia"));
    QCOMPARE(form.Pomoc1->title(), QStringLiteral("Pomo&c"));
}

void TestMainWindow::viewModesSetEveryControlOfTheirTable_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("on");
    QTest::newRow("EmptyView") << int(Mode::Empty) << QStringList{"Label7"};
    QTest::newRow("TextView after a download")
        << int(Mode::TextDownloaded)
        << (kTextViewCommon +
            QStringList{"PrintSetup1", "SpeedButton5", "Trybrcznejedycjitabeli1", "Usuzaz1"});
    QTest::newRow("TextView of an opened file") << int(Mode::TextOpened) << kTextViewCommon;
    QTest::newRow("TableView with records")
        << int(Mode::TableWithRecords) << (kTableViewCommon + QStringList{"SpeedButton3", "N23"});
    QTest::newRow("TableView without records")
        << int(Mode::TableWithoutRecords) << kTableViewCommon;
}

void TestMainWindow::viewModesSetEveryControlOfTheirTable() {
    QFETCH(int, mode);
    QFETCH(QStringList, on);
    // Sorting both sides makes the comparison independent of the order of ViewElementsOn.
    on.sort();
    WindowFixture fx;
    TForm1& form = fx.Form();
    // Whatever mode came before, the helper leaves its whole table row.
    for (int before = 0; before <= int(Mode::TableWithoutRecords); ++before) {
        Enter(form, Mode(before));
        // Records the print tools' state before the target mode is entered, so the opened-file
        // case can compare against it.
        const bool printTools = TForm1::IsShown(form.PrintSetup1);
        Enter(form, Mode(mode));
        QStringList shown = ViewElementsOn(form);
        // For example, before=TextDownloaded shows PrintSetup1, and after TextOpened it stays
        // shown. Before=Empty hides it, and it stays hidden. Removing both names keeps the row
        // comparison independent of the previous mode.
        if (Mode(mode) == Mode::TextOpened) {
            // Opening a text report leaves the print tools as they were.
            QCOMPARE(TForm1::IsShown(form.PrintSetup1), printTools);
            QCOMPARE(TForm1::IsShown(form.SpeedButton5), printTools);
            shown.removeAll(QStringLiteral("PrintSetup1"));
            shown.removeAll(QStringLiteral("SpeedButton5"));
        }
        shown.sort();
        // On failure the message names the previous mode's index and the list that was actually
        // shown.
        QVERIFY2(shown == on, qPrintable(QStringLiteral("after mode %1: ").arg(before) +
                                         shown.join(QLatin1Char(' '))));
        // The view modes leave the connection state alone.
        QCOMPARE(ConnectionElementsOn(form), QStringList());
        // Print and export need a view shown.
        QCOMPARE(form.N32->isEnabled(), Mode(mode) != Mode::Empty);
        QCOMPARE(form.EksportujPDF1->isEnabled(), Mode(mode) != Mode::Empty);
    }
}

void TestMainWindow::tableFillsTheClientArea() {
    WindowFixture fx;
    fx.Show();
    TForm1& form = fx.Form();
    form.EnterTableView(true);
    QApplication::processEvents();
    // The grid covers its parent's whole rect. The legend bar below it is visible and 42 pixels
    // high.
    QCOMPARE(form.Grid->geometry(), form.Grid->parentWidget()->rect());
    QVERIFY(form.PasekObjasnieniaOceny->isVisible());
    QCOMPARE(form.PasekObjasnieniaOceny->height(), 42);
    // The legend lies below the table.
    QVERIFY(form.Grid->mapTo(&form, QPoint(0, form.Grid->height())).y() <=
            form.PasekObjasnieniaOceny->mapTo(&form, QPoint(0, 0)).y());
    form.EnterTextView(true);
    QApplication::processEvents();
    QCOMPARE(form.Pulpit->geometry(), form.Pulpit->parentWidget()->rect());
    QVERIFY(!form.Grid->isVisible());

    // The windows can go while the table and its headings are on screen.
    form.EnterTableView(true);
    QApplication::processEvents();
    // Restart while the table is on screen must not fail. The new window starts in the empty view
    // again.
    fx.Restart();
    QCOMPARE(ViewElementsOn(fx.Form()), QStringList{"Label7"});
}

void TestMainWindow::connectionStatesSetEveryControlOfTheirTable_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    const QStringList shown = {"SpeedButton7", "SBPobierzOkres", "SBPobierzCalosc", "SBKasuj"};
    // The language column sets the caption's language. The English not-connected caption has white
    // text, while the Polish one and both connected rows have black text.
    QTest::newRow("not connected, English")
        << 1 << int(State::NotConnected) << QStringLiteral("Welder disconnected")
        << tav::colors::clRed() << tav::colors::clWhite();
    QTest::newRow("not connected, Polish")
        << 0 << int(State::NotConnected) << FromUtf8("Zgrzewarka niepodłączona")
        << tav::colors::clRed() << tav::colors::clBlack();
    QTest::newRow("connected, English")
        << 1 << int(State::Connected) << QStringLiteral("Welder connected") << tav::colors::clLime()
        << tav::colors::clBlack();
    QTest::newRow("connected, Polish")
        << 0 << int(State::Connected) << FromUtf8("Zgrzewarka podłączona") << tav::colors::clLime()
        << tav::colors::clBlack();
    // Searching leaves the label to the port attempts: it keeps what the
    // test painted before.
    QTest::newRow("searching") << 1 << int(State::Searching) << QStringLiteral("port attempt")
                               << tav::colors::clYellow() << tav::colors::clNavy();
}

void TestMainWindow::connectionStatesSetEveryControlOfTheirTable() {
    QFETCH(int, language);
    QFETCH(int, state);
    QFETCH(QString, caption);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    WindowFixture fx;
    TForm1& form = fx.Form();
    form.InterfaceLanguage = std::uint8_t(language);
    form.ApplyInterfaceLanguage();
    // Every target state is entered from each of the three states, so each transition is covered.
    for (State before : {State::NotConnected, State::Searching, State::Connected}) {
        form.EnterConnectionState(before);
        // Paints the label's caption and text colour by hand. ShowStatus then sets panel 0 and a
        // yellow background on Label1 and ToolBar1, and the target state must overwrite or keep
        // each of these.
        form.Label1->setText(QStringLiteral("port attempt"));
        QPalette palette = form.Label1->palette();
        palette.setColor(QPalette::WindowText, tav::colors::clNavy());
        form.Label1->setPalette(palette);
        form.ShowStatus(QStringLiteral("panel"), tav::colors::clYellow());
        form.EnterConnectionState(State(state));

        const bool connected = State(state) == State::Connected;
        QCOMPARE(form.Connected, connected);
        // Connected shows all five download buttons and enables the Tools menu. The other states
        // show none of them.
        QCOMPARE(ConnectionElementsOn(form),
                 connected ? (QStringList{"SpeedButton7", "SBPobierzOkres", "SBPobierzCalosc",
                                          "SBPobierzNowe", "SBKasuj", "Narzdzia1"})
                           : QStringList());
        QCOMPARE(form.Label1->text(), caption);
        QCOMPARE(Background(form.Label1), background);
        QCOMPARE(Background(form.ToolBar1), background);
        QCOMPARE(Foreground(form.Label1), text);
        // Panel 0 keeps the text of the last port attempt.
        QCOMPARE(form.StatusPanelText(0), QStringLiteral("panel"));
        // The connection states leave the view mode alone.
        QCOMPARE(ViewElementsOn(form), QStringList{"Label7"});
    }
}

// ------------------------------------------------------------ languages

void TestMainWindow::switchingLanguageRemindsOnceInTheNewLanguage() {
    WindowFixture fx;  // English, no config.cfg
    TForm1& form = fx.Form();
    auto& platform = fx.Platform();
    // The name is typed but not saved. The language switch below writes it to the file together
    // with the new language.
    form.ComboBox1->setEditText(FromUtf8("Spaw-Bud Kraków"));
    QString titleBehindTheBox;
    // The callback runs while a message is shown. It records the menu title at that moment, which
    // proves the reminder comes before the window is relabelled.
    platform.OnMessage([&](const tav::test::ShownMessage&) {
        titleBehindTheBox = NoMnemonic(form.Plik1->title());
    });

    // SpeedButton12 switches to Polish. The reminder comes in the new language, with one OK
    // button.
    form.SpeedButton12->click();  // Polish, through the button
    QCOMPARE(platform.MessageTexts(),
             QStringList{FromUtf8("Zanim pobierzesz dane ze zgrzewarki, nie zapomnij zmienić język "
                                  "zgrzewaki na polski!")});
    QCOMPARE(platform.Messages()[0].kind, tav::MsgKind::Information);
    QCOMPARE(platform.Messages()[0].buttons, unsigned(tav::kBtnOk));
    QCOMPARE(titleBehindTheBox, QStringLiteral("File"));  // still the old captions
    QCOMPARE(form.InterfaceLanguage, std::uint8_t{0});
    QCOMPARE(NoMnemonic(form.Plik1->title()), QStringLiteral("Plik"));
    QCOMPARE(form.Label1->text(), FromUtf8("Zgrzewarka niepodłączona"));
    QCOMPARE(Foreground(form.Label1), tav::colors::clBlack());
    // Language 0 and the typed name in the file's single-byte encoding. This is the exact content
    // the switch wrote.
    QByteArray expected = WindowFixture::MakeConfig(0, "Spaw-Bud Krak\xF3w");
    QCOMPARE(fx.ReadConfig(), expected);

    // The language in force: no reminder, the file is still written.
    platform.ClearMessages();
    // With the file removed, its return after the trigger proves the repeated choice still writes
    // it.
    fx.RemoveConfig();
    form.Polski1->trigger();
    QVERIFY(platform.Messages().empty());
    QCOMPARE(fx.ReadConfig(), expected);

    form.Angielski1->trigger();  // English, through the menu
    QCOMPARE(platform.MessageTexts(),
             QStringList{"Before you download data from the welder don't forget to change "
                         "welder's language to english!"});
    QCOMPARE(titleBehindTheBox, QStringLiteral("Plik"));
    QCOMPARE(NoMnemonic(form.Plik1->title()), QStringLiteral("File"));
    QCOMPARE(Foreground(form.Label1), tav::colors::clWhite());
    // Only byte 0, the language, changes. The name bytes stay as written.
    expected[0] = 1;
    QCOMPARE(fx.ReadConfig(), expected);

    platform.ClearMessages();
    fx.RemoveConfig();
    form.SpeedButton11->click();
    QVERIFY(platform.Messages().empty());
    QCOMPARE(fx.ReadConfig(), expected);

    // The next run starts in the language chosen last.
    platform.OnMessage({});
    fx.Restart();
    QCOMPARE(fx.Form().InterfaceLanguage, std::uint8_t{1});
    QCOMPARE(fx.Form().ComboBox1->currentText(), FromUtf8("Spaw-Bud Kraków"));
}

void TestMainWindow::toolsMenuReadsAsTheButtonHints() {
    WindowFixture fx;
    TForm1& form = fx.Form();
    // Each Tools item is paired with the toolbar button for the same command. The item's text must
    // equal the button's tooltip.
    const std::pair<QAction*, QWidget*> pairs[] = {
        {form.N11, form.SpeedButton7},
        {form.N21, form.SBPobierzOkres},
        {form.N31, form.SBPobierzCalosc},
        {form.Pobierznowe1, form.SBPobierzNowe},
        {form.Zmienazwlokalizacji1, form.SBKasuj},
    };
    // Running English, then Polish, then English again checks that relabelling works in both
    // directions.
    for (std::uint8_t language : {std::uint8_t{1}, std::uint8_t{0}, std::uint8_t{1}}) {
        form.InterfaceLanguage = language;
        form.ApplyInterfaceLanguage();
        for (const auto& [item, button] : pairs) {
            QCOMPARE(item->text(), button->toolTip());
        }
    }
    // Six captions: the five paired commands and a sixth entry with no button, in menu order with
    // the separators skipped.
    QCOMPARE(EntryTexts(form.Narzdzia1),
             (QStringList{"Get all fusion data as text",
                          "Load table with memory entries from a given time period",
                          "Load table with all fusion data", "Download new records", "Clear memory",
                          "Download welder memory as text"}));
    form.InterfaceLanguage = 0;
    form.ApplyInterfaceLanguage();
    QCOMPARE(
        EntryTexts(form.Narzdzia1),
        (QStringList{FromUtf8("Pobierz wszystkie zgrzewy w postaci tekstowej"),
                     FromUtf8("Pobierz zawartość pamięci z wybranego okresu do tabeli"),
                     FromUtf8("Pobierz całą zawartość pamięci do tabeli"),
                     FromUtf8("Pobierz nowe zgrzewy"), FromUtf8("Skasuj całą zawartość pamięci"),
                     FromUtf8("Pobierz całą zawartość pamięci w postaci tekstowej")}));
}

void TestMainWindow::contextMenusStayPolishTheCompanyLabelFollows() {
    WindowFixture fx;
    TForm1& form = fx.Form();
    // In every language the context menus and the language menu keep fixed texts. Only Label2
    // follows the interface language.
    for (std::uint8_t language : {std::uint8_t{1}, std::uint8_t{0}, std::uint8_t{1}}) {
        form.InterfaceLanguage = language;
        form.ApplyInterfaceLanguage();
        QCOMPARE(EntryTexts(form.PopupMenu1), (QStringList{FromUtf8("Tryb ręcznej edycji tabeli"),
                                                           FromUtf8("Usuń zaznaczone zgrzewy")}));
        QCOMPARE(EntryTexts(form.PopupMenuPulpit),
                 (QStringList{"Kopiuj", "Wklej", FromUtf8("Znajdź"),
                              FromUtf8("Zastąp dowolny tekst"), "Zaznacz wszystko"}));
        // The company label speaks the interface language; the Polish one
        // is the design's caption, spacing included.
        QCOMPARE(form.Label2->text(),
                 language == 1 ? QStringLiteral("  Company:   ") : QStringLiteral("  Firma:   "));
        QCOMPARE(EntryTexts(form.Jzyk1), (QStringList{"Polski", "English"}));
        // Each language button's tooltip stays in its own language.
        QCOMPARE(form.SpeedButton12->toolTip(), QStringLiteral("Interfejs polski"));
        QCOMPARE(form.SpeedButton11->toolTip(), QStringLiteral("English interface"));
    }
}

void TestMainWindow::languageSwitchRelabelsTheConnectionPanelOfAnOpenPort() {
    tav::test::SimHarness sim;  // publishes its ports directory
    // Makes COM4 exist, so the Open below succeeds. Nothing answers on it.
    sim.AddSilentDevice(4);
    WindowFixture fx(WindowFixture::MakeConfig(0, ""));
    TForm1& form = fx.Form();
    form.Port.SetPortName("COM4");
    form.Port.Open();
    form.EnterConnectionState(State::Connected);
    // Q with language 0 gives the Polish connected text, so panel 0 starts in Polish.
    form.ShowStatus(tav::text::Q(tav::text::Id::StatusWelderConnected, 0), tav::colors::clLime());

    // Calls the slot directly. With the port open, panel 0 is rewritten in English as "Welder
    // connected...". Switching back gives the Polish text, which starts with a space.
    form.Angielski1Click();
    QCOMPARE(form.Label1->text(), QStringLiteral("Welder connected"));
    QCOMPARE(form.StatusPanelText(0), QStringLiteral("Welder connected..."));
    form.Polski1Click();
    QCOMPARE(form.StatusPanelText(0), FromUtf8(" Zgrzewarka podłączona..."));
    // A text of another kind is left as it is.
    form.SetStatusPanelText(0, QStringLiteral("other"));
    form.Angielski1Click();
    QCOMPARE(form.StatusPanelText(0), QStringLiteral("other"));

    // With the port closed the panel is emptied when the window is relabelled.
    form.Port.Close();
    form.Polski1Click();
    QCOMPARE(form.StatusPanelText(0), QString());
    QCOMPARE(form.Label1->text(), FromUtf8("Zgrzewarka podłączona"));
}

void TestMainWindow::messagesFollowTheInterfaceLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("shown");
    // Language 0 picks the Polish text and 1 the English text. Any other value, such as 2 or 255,
    // shows no message at all.
    QTest::newRow("Polish") << 0 << QStringList{"pl"};
    QTest::newRow("English") << 1 << QStringList{"en"};
    QTest::newRow("language 2") << 2 << QStringList();
    QTest::newRow("language 255") << 255 << QStringList();
}

void TestMainWindow::messagesFollowTheInterfaceLanguage() {
    QFETCH(int, language);
    QFETCH(QStringList, shown);
    WindowFixture fx;
    fx.Form().InterfaceLanguage = std::uint8_t(language);
    fx.Form().ShowMessageInLanguage(QStringLiteral("pl"), QStringLiteral("en"),
                                    tav::MsgKind::Warning);
    QCOMPARE(fx.Platform().MessageTexts(), shown);
    // The kind and buttons of whatever was shown must be Warning and OK.
    for (const auto& m : fx.Platform().Messages()) {
        QCOMPARE(m.kind, tav::MsgKind::Warning);
        QCOMPARE(m.buttons, unsigned(tav::kBtnOk));
    }
}

// ------------------------------------------------------------ company name

void TestMainWindow::companyNameIsStoredInAtMost100Bytes_data() {
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArray>("stored");
    const std::string hundred = HundredByteName();
    // The empty name stores 100 zero bytes. The 101-byte row loses only the trailing 'Z', and 150
    // bytes of 'k' are cut to 100.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("100 bytes") << QByteArray::fromStdString(hundred)
                               << QByteArray::fromStdString(hundred);
    QTest::newRow("101 bytes") << QByteArray::fromStdString(hundred + "Z")
                               << QByteArray::fromStdString(hundred);
    QTest::newRow("150 bytes") << QByteArray(150, 'k') << QByteArray(100, 'k');
}

void TestMainWindow::companyNameIsStoredInAtMost100Bytes() {
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, stored);
    WindowFixture fx;
    // The typed bytes are turned into a QString for the combo box. Saving encodes them back, so
    // bytes above 0x7F go through the conversion both ways.
    fx.Form().ComboBox1->setEditText(tav::FromCp1250(typed.toStdString()));
    fx.Form().SpeedButton9->click();
    // The fixture starts in English, so the confirmation is in English.
    QCOMPARE(fx.Platform().MessageTexts(), QStringList{"Company name saved!"});
    QCOMPARE(fx.Platform().Messages()[0].kind, tav::MsgKind::Information);

    const QByteArray file = fx.ReadConfig();
    // 123 bytes with language 1 at byte 0. Bytes 21 to 120 hold the name padded with zeros: a
    // 4-byte name, for example, is followed by 96 zeros.
    QCOMPARE(file.size(), 123);
    QCOMPARE(file[0], '\x01');
    QCOMPARE(file.mid(21, 100), stored + QByteArray(100 - stored.size(), '\0'));

    // After a restart the stored, truncated name comes back as the only list entry.
    fx.Restart();
    const QString name = tav::FromCp1250(stored.toStdString());
    QCOMPARE(fx.Form().ComboBox1->currentText(), name);
    QCOMPARE(fx.Form().ComboBox1->count(), 1);
    QCOMPARE(fx.Form().ComboBox1->itemText(0), name);
}

void TestMainWindow::savingKeepsTheReservedBytes() {
    // The third argument sets the reserved bytes. Saving the name and then switching the language,
    // which writes the file again, must both leave them as they were read.
    WindowFixture fx(WindowFixture::MakeConfig(0, "Stara nazwa", '\x5A'));
    fx.Form().ComboBox1->setEditText(QStringLiteral("Nowa"));
    fx.Form().SpeedButton9->click();
    fx.Form().Angielski1Click();
    QByteArray expected = WindowFixture::MakeConfig(1, "Nowa", '\x5A');
    QCOMPARE(fx.ReadConfig(), expected);
    // No file but config.cfg is left in the directory.
    QCOMPARE(QDir(fx.Dir()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.cfg"});
}

void TestMainWindow::plusTwiceLeavesOneListEntry() {
    WindowFixture fx;
    TForm1& form = fx.Form();
    // Two saves in a row. The second replaces the first list entry instead of adding another.
    for (const char* name : {"Alfa", "Beta"}) {
        form.ComboBox1->setEditText(QString::fromLatin1(name));
        form.SpeedButton9->click();
    }
    QCOMPARE(form.ComboBox1->count(), 1);
    QCOMPARE(form.ComboBox1->itemText(0), QStringLiteral("Beta"));
    QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("Beta"));
    QCOMPARE(fx.Platform().MessageTexts(),
             (QStringList{"Company name saved!", "Company name saved!"}));
}

void TestMainWindow::plusReportsAFailedWrite() {
    WindowFixture fx(WindowFixture::MakeConfig(0, "Stara"));
    // config.cfg cannot be replaced: a directory stands in its place.
    fx.RemoveConfig();
    QVERIFY(QDir(fx.Dir()).mkdir(QStringLiteral("config.cfg")));
    fx.Form().ComboBox1->setEditText(QStringLiteral("Nowa"));
    fx.Form().SpeedButton9->click();
    // The error is in Polish because the file that was read set language 0. Its kind is Error.
    QCOMPARE(fx.Platform().MessageTexts(),
             QStringList{FromUtf8("Nie można zapisać nazwy firmy! Błąd zapisu pliku config.cfg.")});
    QCOMPARE(fx.Platform().Messages()[0].kind, tav::MsgKind::Error);
    QVERIFY(QFileInfo(fx.ConfigPath()).isDir());
    // No file of any kind, hidden ones included, is left beside the directory after the failed
    // write.
    QCOMPARE(QDir(fx.Dir()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// ------------------------------------------------------------ small commands

void TestMainWindow::statusShowsTextAndColour() {
    WindowFixture fx;
    TForm1& form = fx.Form();
    // ShowStatus sets panel 0 and the background of Label1 and ToolBar1. It leaves the caption
    // alone.
    form.ShowStatus(QStringLiteral("Welder connected..."), tav::colors::clLime());
    QCOMPARE(form.StatusPanelText(0), QStringLiteral("Welder connected..."));
    QCOMPARE(Background(form.Label1), tav::colors::clLime());
    QCOMPARE(Background(form.ToolBar1), tav::colors::clLime());
    QCOMPARE(form.Label1->text(), QStringLiteral("Welder disconnected"));  // caption untouched
}

void TestMainWindow::periodBoxRefusesEditing() {
    WindowFixture fx(WindowFixture::MakeConfig(0, ""));
    fx.Show();
    TForm1& form = fx.Form();
    form.EnterTableView(true);
    // setText still works from code. Only the user's attempt to edit is refused.
    form.Edit2->setText(QStringLiteral("2009-01-01 2009-05-04"));
    QApplication::processEvents();
    // The double-click raises a Polish information message, and the period text stays as it was.
    QTest::mouseDClick(form.Edit2, Qt::LeftButton);
    QCOMPARE(fx.Platform().MessageTexts(),
             QStringList{FromUtf8("Tych informacji nie można edytować!")});
    QCOMPARE(fx.Platform().Messages()[0].kind, tav::MsgKind::Information);
    QCOMPARE(form.Edit2->text(), QStringLiteral("2009-01-01 2009-05-04"));
}

void TestMainWindow::helpOpensTheWindowOfTheLanguage() {
    WindowFixture fx(WindowFixture::MakeConfig(0, ""));
    TForm1& form = fx.Form();
    QWidget* polish = fx.Windows().HelpFormPolski.get();
    QWidget* english = fx.Windows().HelpFormEnglish.get();
    QScrollBar* polishBar = fx.Windows().HelpFormPolski->ScrollBox->verticalScrollBar();
    QScrollBar* englishBar = fx.Windows().HelpFormEnglish->ScrollBox->verticalScrollBar();

    QWidget* opened = nullptr;
    int positionAtShowing = -1;
    // Schedules the inspection, then triggers Help, which blocks until the modal window closes.
    // The inspection records which window opened and its scroll position, then scrolls to
    // scrollTo.
    const auto openHelp = [&](int scrollTo) {
        WhenModalShows([&, scrollTo](QWidget* modal) {
            opened = modal;
            auto* bar = modal == polish ? polishBar : englishBar;
            positionAtShowing = bar->value();
            bar->setValue(scrollTo);
        });
        form.N12->trigger();
    };

    // The Polish help window is scrolled to 900, yet it shows at 0 when reopened, so it returns to
    // the top each time.
    openHelp(900);
    QCOMPARE(opened, polish);
    QCOMPARE(positionAtShowing, 0);
    openHelp(0);
    QCOMPARE(opened, polish);
    QCOMPARE(positionAtShowing, 0);  // back at the title

    form.Angielski1Click();
    // The English help window is scrolled to 700 and reopens at 700, so it keeps its place between
    // showings.
    openHelp(700);
    QCOMPARE(opened, english);
    QCOMPARE(positionAtShowing, 0);
    openHelp(0);
    QCOMPARE(opened, english);
    QCOMPARE(positionAtShowing, 700);  // where it was left
    // Closing each window in the callback leaves neither help window visible.
    QVERIFY(!polish->isVisible() && !english->isVisible());
}

void TestMainWindow::aboutBoxShowsTheVersionLabelOfTheLanguage() {
    WindowFixture fx(WindowFixture::MakeConfig(0, ""));
    TForm1& form = fx.Form();
    QString version;
    QWidget* opened = nullptr;
    // Captures the About box's Version label and title while it is shown, then lets WhenModalShows
    // close it.
    const auto openAbout = [&] {
        WhenModalShows([&](QWidget* modal) {
            opened = modal;
            version = static_cast<TAboutBox*>(modal)->Version->text();
        });
        form.N22->trigger();
    };
    openAbout();
    // The same About window object is shown. The language switch relabels it from "Wersja:" to
    // "Version:".
    QCOMPARE(opened, static_cast<QWidget*>(fx.Windows().AboutBox.get()));
    QCOMPARE(version, QStringLiteral("Wersja:"));
    QCOMPARE(opened->windowTitle(), QStringLiteral("O programie"));
    form.Angielski1Click();
    openAbout();
    QCOMPARE(version, QStringLiteral("Version:"));
    QCOMPARE(opened->windowTitle(), QStringLiteral("About"));
}

void TestMainWindow::failingCommandShowsItsErrorAndTheProgramGoesOn() {
    // The harness publishes only its own ports, and COM9 is not among them, so Open fails with a
    // port error.
    tav::test::SimHarness sim;  // COM9 is not published: opening it fails
    WindowFixture fx;
    TForm1& form = fx.Form();
    auto& platform = fx.Platform();
    form.ComboBox1->setEditText(QStringLiteral("Firma"));

    form.Port.SetPortName("COM9");
    // RunCommand catches the failure raised by Open and shows it as an error with an OK button.
    // The edit made before the throw stays on the window.
    form.RunCommand([&] {
        form.ComboBox1->setEditText(QStringLiteral("changed before the failure"));
        form.Port.Open();
    });
    QCOMPARE(platform.MessageTexts(),
             QStringList{"Serial port error: cannot open COM9: the port does not exist "
                         "(code 8, errno 2)."});
    QCOMPARE(platform.Messages()[0].kind, tav::MsgKind::Error);
    QCOMPARE(platform.Messages()[0].buttons, unsigned(tav::kBtnOk));
    // The window keeps what the command had done.
    QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("changed before the failure"));
    QVERIFY(!form.Port.IsOpen());

    // The program goes on: the next commands run, and the box speaks the
    // interface language.
    platform.ClearMessages();
    // Switching to Polish raises exactly one reminder, which proves commands still run after the
    // failure.
    form.SpeedButton12->click();
    QCOMPARE(form.InterfaceLanguage, std::uint8_t{0});
    QCOMPARE(platform.Messages().size(), std::size_t{1});
    platform.ClearMessages();
    form.RunCommand([&] { form.Port.Open(); });
    // An exception of another kind is shown as "Nieoczekiwany błąd: " followed by its text.
    form.RunCommand([] { throw std::runtime_error("brak pamięci"); });
    // A command that switched the language before failing: the box speaks
    // the new one.
    form.RunCommand([&] {
        form.InterfaceLanguage = 1;
        form.Port.Open();
    });
    form.InterfaceLanguage = 0;
    QCOMPARE(
        platform.MessageTexts(),
        (QStringList{FromUtf8("Błąd portu szeregowego: nie można otworzyć portu COM9: port nie "
                              "istnieje (kod 8, errno 2)."),
                     FromUtf8("Nieoczekiwany błąd: brak pamięci"),
                     "Serial port error: cannot open COM9: the port does not exist "
                     "(code 8, errno 2)."}));

    // While a welder command runs, the other commands are refused.
    platform.ClearMessages();
    fx.RemoveConfig();
    {
        // While LongCommand lives, both language triggers are refused: no reminder, no config.cfg
        // written, and the language stays 0.
        TForm1::LongCommand running(form);
        form.Angielski1->trigger();
        form.Polski1->trigger();
    }
    QVERIFY(platform.Messages().empty());
    QVERIFY(!QFileInfo::exists(fx.ConfigPath()));
    QCOMPARE(form.InterfaceLanguage, std::uint8_t{0});
    // ToolBar1 is enabled again once the long command ends.
    QVERIFY(form.ToolBar1->isEnabled());

    // The menus come back as the command left them, not all enabled: the
    // Edit menu of the empty view stays disabled, and a menu the command
    // changed keeps its new state.
    form.EnterEmptyView();
    form.EnterConnectionState(TForm1::ConnectionState::NotConnected);
    {
        TForm1::LongCommand running(form);
        // A menu disabled inside the command stays disabled afterwards. The Edit menu, disabled by
        // the empty view, stays disabled as well. The Help menu, enabled before, comes back
        // enabled.
        TForm1::SetMenuEnabled(form.Plik1, false);
    }
    QVERIFY(!TForm1::IsMenuEnabled(form.Edycja1));
    QVERIFY(!form.Edycja1->menuAction()->isEnabled());
    QVERIFY(!form.Plik1->menuAction()->isEnabled());
    QVERIFY(form.Pomoc1->menuAction()->isEnabled());
    // Re-enables the File menu so the form is left as the command found it.
    TForm1::SetMenuEnabled(form.Plik1, true);
}

void TestMainWindow::closingWithNothingShownWritesTheSettings() {
    WindowFixture fx;
    fx.Show();
    fx.Form().ComboBox1->setEditText(QStringLiteral("Firma"));
    // N51 closes the window. With nothing shown it writes language 1 and the typed name, and
    // raises no message.
    fx.Form().N51->trigger();
    QVERIFY(!fx.Form().isVisible());
    QCOMPARE(fx.ReadConfig(), WindowFixture::MakeConfig(1, "Firma"));
    QVERIFY(fx.Platform().Messages().empty());
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
