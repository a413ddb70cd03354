// The about box and the two help windows, as real widgets under the offscreen
// platform, and every picture and glyph resource of the program.
#include <memory>
#include <vector>

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTextEdit>
#include <QtTest>

#include "desktop/dialogs/AboutBox.h"
#include "desktop/dialogs/HelpForms.h"
#include "desktop/platform/QtText.h"
#include "gui/FakePlatform.h"

using tav::FromUtf8;
using tav::test::FakePlatform;

namespace {

// Builds a new help window for a data-row key. Exactly "polish" gives the Polish form, and any
// other string, "english" included, gives the English one. The caller's unique_ptr owns the
// window, so it is destroyed when the test function returns.
std::unique_ptr<QDialog> MakeHelp(const QString& which) {
    if (which == "polish") {
        return std::make_unique<THelpFormPolski>();
    }
    return std::make_unique<THelpFormEnglish>();
}

// Reaches the ScrollBox member through whichever of the two concrete types the dialog is. The
// Polish type is tried first; anything else is cast to the English type and dereferenced at once,
// so the dialog must be one of the two, as MakeHelp ensures.
QScrollArea* ScrollBoxOf(QDialog* help) {
    if (auto* polish = qobject_cast<THelpFormPolski*>(help)) {
        return polish->ScrollBox;
    }
    return qobject_cast<THelpFormEnglish*>(help)->ScrollBox;
}

// A label shows all of its text in the space it was given.
bool LabelFits(const QLabel* label) {
    // A wrapping label can reflow, so only its height is checked. heightForWidth at the current
    // width is the height the wrapped text needs: a label 200 wide and 40 high passes if its text
    // wraps into 40 pixels or fewer.
    if (label->wordWrap()) {
        return label->heightForWidth(label->width()) <= label->height();
    }
    // A label that does not wrap keeps its text on one line, so its size hint must fit in both
    // width and height.
    const QSize hint = label->sizeHint();
    return hint.width() <= label->width() && hint.height() <= label->height();
}

// Checks that the children of `parent` stay inside it, do not overlap one
// another and show their whole text, and the same inside every child.
void CheckLaidOut(const QWidget* parent) {
    // Only direct children are taken here, and deeper widgets are reached by the recursion below.
    // Each widget is therefore compared with its own parent's rect, which is in the same
    // coordinates as the child's geometry.
    const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < children.size(); ++i) {
        const QWidget* child = children[i];
        // Hidden widgets take no space, and scroll bars lie over the area they scroll, so both are
        // left out of the containment, text, overlap and recursion checks.
        if (child->isHidden() || child->inherits("QScrollBar")) {
            continue;
        }
        // A locator for failure messages. It joins both objectNames with either the first 40
        // characters of a label's text or the widget's class name.
        const QString where = parent->objectName() + "/" + child->objectName() + " " +
                              (qobject_cast<const QLabel*>(child)
                                   ? qobject_cast<const QLabel*>(child)->text().left(40)
                                   : QString(child->metaObject()->className()));
        // geometry() is in the parent's coordinates and rect() starts at 0,0, so contains() holds
        // only when the child lies wholly inside the parent.
        QVERIFY2(parent->rect().contains(child->geometry()), qPrintable("outside: " + where));
        if (const auto* label = qobject_cast<const QLabel*>(child)) {
            // A label with empty text, such as one that only holds a picture, has nothing to cut
            // off and skips the size check.
            if (!label->text().isEmpty()) {
                QVERIFY2(LabelFits(label), qPrintable("text cut off: " + where));
            }
        }
        // Each pair is compared once, with j starting after i. The second widget is skipped by the
        // same rule as above, and the message names only the first of the pair.
        for (qsizetype j = i + 1; j < children.size(); ++j) {
            if (!children[j]->isHidden() && !children[j]->inherits("QScrollBar")) {
                QVERIFY2(!child->geometry().intersects(children[j]->geometry()),
                         qPrintable("overlaps: " + where));
            }
        }
        // Text edits are not descended into. Their viewport and scroll bars are Qt's own inner
        // widgets, not part of the form's layout.
        if (!child->inherits("QTextEdit")) {
            CheckLaidOut(child);
        }
    }
}

}  // namespace

// A Qt Test class. Each private slot that has a _data partner runs once per row its partner adds,
// and it reads that row's columns with QFETCH.
class TestAboutHelp : public QObject {
    Q_OBJECT

  private slots:
    void versionLabelsFollowTheLanguageAtEachShowing_data();
    void versionLabelsFollowTheLanguageAtEachShowing();
    void mailLinkOpensANewMail_data();
    void mailLinkOpensANewMail();
    void okClosesTheAboutBox_data();
    void okClosesTheAboutBox();
    void aboutBoxShowsAllOfItsTexts_data();
    void aboutBoxShowsAllOfItsTexts();

    void helpWindowSettings_data();
    void helpWindowSettings();
    void scrollPositionWhenShownAgain_data();
    void scrollPositionWhenShownAgain();
    void manualHasItsHeadingsAndCaptions_data();
    void manualHasItsHeadingsAndCaptions();
    void manualFitsItsPage_data();
    void manualFitsItsPage();
    void manualTextBoxesTakeTyping_data();
    void manualTextBoxesTakeTyping();

    void resourcesLoad_data();
    void resourcesLoad();
};

// Each row lists the language values set before successive showings and the version caption
// expected at each. The value 7 is neither 0 nor 1 and is expected to read as English.
void TestAboutHelp::versionLabelsFollowTheLanguageAtEachShowing_data() {
    QTest::addColumn<QList<int>>("languages");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("Polish") << QList<int>{0} << QStringList{"Wersja:"};
    QTest::newRow("English") << QList<int>{1} << QStringList{"Version:"};
    QTest::newRow("other value reads English") << QList<int>{7} << QStringList{"Version:"};
    QTest::newRow("switched between showings")
        << QList<int>{0, 1, 0} << QStringList{"Wersja:", "Version:", "Wersja:"};
}

void TestAboutHelp::versionLabelsFollowTheLanguageAtEachShowing() {
    QFETCH(QList<int>, languages);
    QFETCH(QStringList, captions);
    FakePlatform platform;
    // The box is built once with this variable, and the loop changes the variable afterwards. The
    // test therefore expects the box to read the language at each showing, not when it is
    // constructed.
    std::uint8_t language = 0;
    TAboutBox box(platform, language);
    // The version number is fixed text, already present before the first showing and unchanged by
    // any language.
    QCOMPARE(box.Label2->text(), QString("3.2"));
    for (qsizetype i = 0; i < languages.size(); ++i) {
        // The value is narrowed to uint8_t. The rows use only 0, 1 and 7, which are all in range.
        language = static_cast<std::uint8_t>(languages[i]);
        box.show();
        QCOMPARE(box.Version->text(), captions[i]);
        QCOMPARE(box.Label2->text(), QString("3.2"));
        // The title in the language of the version label.
        QCOMPARE(box.windowTitle(), captions[i] == QStringLiteral("Wersja:")
                                        ? QStringLiteral("O programie")
                                        : QStringLiteral("About"));
        // Hiding the box lets the next show() count as a new showing, which must read the language
        // again.
        box.hide();
    }
}

// Two different shell results are queued in turn, and the box must behave the same after either.
void TestAboutHelp::mailLinkOpensANewMail_data() {
    QTest::addColumn<int>("shellResult");
    QTest::newRow("mail client opens") << 42;
    QTest::newRow("no mail client") << 2;
}

void TestAboutHelp::mailLinkOpensANewMail() {
    QFETCH(int, shellResult);
    FakePlatform platform;
    // The result is queued before the click, so the fake platform has an answer ready for the
    // single shell call.
    platform.QueueShellResult(shellResult);
    std::uint8_t language = 1;
    TAboutBox box(platform, language);
    box.show();
    // The mail label looks like a link, with a pointing-hand cursor and an underlined font.
    QCOMPARE(box.Label1->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(box.Label1->font().underline());

    QTest::mouseClick(box.Label1, Qt::LeftButton);
    // The click must make exactly one shell call, with the verb "open" and the mailto: form of the
    // label's own text. The second compare also pins that text to the fixed address.
    QCOMPARE(platform.ShellCalls().size(), std::size_t{1});
    QCOMPARE(platform.ShellCalls()[0].verb, QString("open"));
    QCOMPARE(platform.ShellCalls()[0].file, "mailto:" + box.Label1->text());
    QCOMPARE(platform.ShellCalls()[0].file, QString("mailto:serwis@tavelin.example"));
    // Whatever the desktop answers, nothing more happens.
    QCOMPARE(platform.DialogsShown(), 0);
    QVERIFY(box.isVisible());
}

void TestAboutHelp::okClosesTheAboutBox_data() {
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("click") << false;
    QTest::newRow("Enter, OK is the default button") << true;
}

void TestAboutHelp::okClosesTheAboutBox() {
    QFETCH(bool, byEnter);
    FakePlatform platform;
    std::uint8_t language = 0;
    TAboutBox box(platform, language);
    box.show();
    if (byEnter) {
        // Return is pressed on the box itself. It reaches OK only because OK is the default
        // button.
        QTest::keyClick(&box, Qt::Key_Return);
    } else {
        QTest::mouseClick(box.OKButton, Qt::LeftButton);
    }
    // Either way, the box closes as Accepted and nothing is passed to the desktop shell.
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QVERIFY(platform.ShellCalls().empty());
}

void TestAboutHelp::aboutBoxShowsAllOfItsTexts_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("Polish") << 0;
    QTest::newRow("English") << 1;
}

void TestAboutHelp::aboutBoxShowsAllOfItsTexts() {
    QFETCH(int, language);
    FakePlatform platform;
    // The rows use only 0 and 1, so narrowing to uint8_t loses nothing.
    std::uint8_t lang = static_cast<std::uint8_t>(language);
    TAboutBox box(platform, lang);
    box.show();
    // The box has a fixed size. The layout check below is measured against these 298 by 213
    // pixels.
    QCOMPARE(box.size(), QSize(298, 213));
    // Panel1 is found by objectName. If it were renamed, the null check would fail instead of the
    // layout check being skipped quietly.
    auto* panel = box.findChild<QWidget*>("Panel1");
    QVERIFY(panel != nullptr);
    CheckLaidOut(panel);
}

void TestAboutHelp::helpWindowSettings_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("onTop");
    QTest::addColumn<bool>("maximise");
    QTest::addColumn<bool>("tracking");
    QTest::addColumn<QSize>("page");
    // The two help windows differ in stay-on-top, the maximise button, scroll-bar tracking and
    // page size, so every setting is a column.
    QTest::newRow("Polish") << "polish"
                            << "Pomoc" << true << false << true << QSize(678, 2200);
    QTest::newRow("English") << "english"
                             << "Help" << false << true << false << QSize(691, 2000);
}

void TestAboutHelp::helpWindowSettings() {
    QFETCH(QString, which);
    QFETCH(QString, caption);
    QFETCH(bool, onTop);
    QFETCH(bool, maximise);
    QFETCH(bool, tracking);
    QFETCH(QSize, page);
    auto help = MakeHelp(which);
    QCOMPARE(help->windowTitle(), caption);
    const Qt::WindowFlags flags = help->windowFlags();
    // Both windows must have the minimise button and the system menu. Only stay-on-top and
    // maximise differ between the rows.
    QCOMPARE(flags.testFlag(Qt::WindowStaysOnTopHint), onTop);
    QCOMPARE(flags.testFlag(Qt::WindowMaximizeButtonHint), maximise);
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QScrollArea* box = ScrollBoxOf(help.get());
    // The page of the design's size, longer where the manual needs it.
    QCOMPARE(box->widget()->width(), page.width());
    // The width must match the design exactly, while the height is only a lower bound.
    QVERIFY(box->widget()->height() >= page.height());
    // With tracking on, a scroll bar reports its value while the thumb is dragged; with tracking
    // off, only when it is released. Both bars of a window must agree.
    QCOMPARE(box->verticalScrollBar()->hasTracking(), tracking);
    QCOMPARE(box->horizontalScrollBar()->hasTracking(), tracking);
    // Light yellow, colour value 14024191 read as blue-green-red.
    QCOMPARE(box->widget()->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xD5));
}

void TestAboutHelp::scrollPositionWhenShownAgain_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("backToTop");
    QTest::newRow("Polish opens at its title") << "polish" << true;
    QTest::newRow("English keeps its place") << "english" << false;
}

void TestAboutHelp::scrollPositionWhenShownAgain() {
    QFETCH(QString, which);
    QFETCH(bool, backToTop);
    auto help = MakeHelp(which);
    QScrollBar* bar = ScrollBoxOf(help.get())->verticalScrollBar();
    help->show();
    // The first showing always starts at the top.
    QCOMPARE(bar->value(), 0);
    // The page must be more than 800 pixels taller than the view. Otherwise setValue(800) would be
    // clamped and the checks below would prove nothing.
    QVERIFY(bar->maximum() > 800);
    // Two different positions, 800 and then 300, show that the English form keeps whichever place
    // was last. The Polish form returns to 0 both times.
    bar->setValue(800);
    help->hide();
    help->show();
    QCOMPARE(bar->value(), backToTop ? 0 : 800);
    bar->setValue(300);
    help->hide();
    help->show();
    QCOMPARE(bar->value(), backToTop ? 0 : 300);
}

void TestAboutHelp::manualHasItsHeadingsAndCaptions_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QStringList>("texts");
    // Polish strings go through FromUtf8 because they contain non-ASCII letters, while the
    // shortcut captions are ASCII and stay plain literals. Each string must match a label's text
    // exactly.
    QTest::newRow("Polish")
        << "polish"
        << QStringList{FromUtf8("Podłączenie zgrzewarki do komputera"),
                       FromUtf8("Rozpoczęcie pracy"),
                       FromUtf8("Tabele"),
                       FromUtf8("Operacje na tabelach"),
                       FromUtf8("Dane w postaci tekstowej"),
                       FromUtf8("Zgrzewy nieprawidłowe"),
                       FromUtf8("Archiwum zgrzewów"),
                       FromUtf8("Sprawdzanie raportu"),
                       FromUtf8("Serwer firmowy"),
                       FromUtf8("Eksport do PDF i do arkusza kalkulacyjnego"),
                       FromUtf8("Pobieranie tylko nowych zgrzewów"),
                       FromUtf8("Ochrona przed skasowaniem jedynej kopii"),
                       FromUtf8("Skróty klawiszowe")}
        << QStringList{FromUtf8("Pomoc programu Tavelin"),
                       FromUtf8("Konwerter USB-RS232"),
                       FromUtf8("Kabel RS-232"),
                       FromUtf8("Połączenie bezpośrednie zgrzewarki z komputerem"),
                       FromUtf8("Połączenie zgrzewarki z komputerem za pośrednictwem konwertera "
                                "USB-RS232"),
                       FromUtf8("Zgrzewarka podłączona"),
                       FromUtf8("Pobierz wszystkie zgrzewy w postaci tekstowej"),
                       FromUtf8("Pobierz zawartość pamięci z wybranego okresu do tabeli"),
                       FromUtf8("Pobierz całą zawartość pamięci do tabeli"),
                       FromUtf8("Skasuj całą zawartość pamięci"),
                       FromUtf8("Znajdź i zastąp nazwę lokalizacji zgrzewu"),
                       FromUtf8("Tryb ręcznej edycji tabeli"),
                       FromUtf8("Usuwanie zgrzewów (wierszy tabeli)"),
                       "Ctrl+Shift+C",
                       FromUtf8("Połącz się ze zgrzewarką"),
                       "Ctrl+Shift+T",
                       "Ctrl+Shift+P",
                       "Ctrl+Shift+X",
                       "Ctrl+Shift+N",
                       "Ctrl+Shift+A"};
    QTest::newRow("English")
        << "english"
        << QStringList{"Connecting welder to a PC computer",
                       "Staring the work",
                       "Tables",
                       "Performing operations on tables",
                       "Fusion data as text",
                       "Failed fusions",
                       "The fusion archive",
                       "Verifying a report",
                       "The company server",
                       "Exporting to PDF and to a spreadsheet",
                       "Downloading only the new records",
                       "Erasing never destroys the only copy",
                       "Keyboard shortcuts"}
        << QStringList{"Tavelin Help",
                       "USB-RS232 Converter",
                       "RS-232 Cable",
                       "PC-Welder direct connection",
                       "Connecting the Welder to a PC using serial RS232 and  USB-RS232 "
                       "converter.",
                       "Welder connected",
                       "Get all fusion data as text",
                       "Load table with memory entries from a given time period",
                       "Load table with all fusion data",
                       "Clear memory",
                       "Find and replace construction site ID",
                       "Manual table editing mode",
                       "Deleting fusion data",
                       "Ctrl+Shift+C",
                       "Connect to the welder",
                       "Ctrl+Shift+T",
                       "Ctrl+Shift+P",
                       "Ctrl+Shift+X",
                       "Ctrl+Shift+N",
                       "Ctrl+Shift+A"};
}

void TestAboutHelp::manualHasItsHeadingsAndCaptions() {
    QFETCH(QString, which);
    QFETCH(QStringList, headings);
    QFETCH(QStringList, texts);
    auto help = MakeHelp(which);
    // findChildren searches recursively by default, so labels nested in inner panels of the page
    // are found too.
    const auto labels = ScrollBoxOf(help.get())->widget()->findChildren<QLabel*>();
    // Returns the first label whose text equals the given string exactly, or null when none does.
    auto find = [&](const QString& text) -> QLabel* {
        for (QLabel* label : labels) {
            if (label->text() == text) {
                return label;
            }
        }
        return nullptr;
    };
    for (const QString& heading : headings) {
        QLabel* label = find(heading);
        // The null check comes before the style checks, so a missing heading fails with its name
        // rather than crashing on a null label.
        QVERIFY2(label != nullptr, qPrintable("missing heading: " + heading));
        // Every heading has the same style: bold, 13 pixels, and navy text (0x000080).
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pixelSize(), 13);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0x80));
    }
    // For the other captions, only their presence is checked, not their style.
    for (const QString& text : texts) {
        QVERIFY2(find(text) != nullptr, qPrintable("missing: " + text));
    }
    // The red warnings: the converter note and the erase warning.
    for (const char* name : {"DriverNote", "EraseWarning"}) {
        // The warnings are looked up by objectName in the whole dialog, not only among the page's
        // labels.
        auto* warning = help->findChild<QLabel*>(name);
        QVERIFY(warning != nullptr);
        QCOMPARE(warning->palette().color(QPalette::WindowText), QColor(Qt::red));
    }
}

void TestAboutHelp::manualFitsItsPage_data() {
    QTest::addColumn<QString>("which");
    QTest::newRow("Polish") << "polish";
    QTest::newRow("English") << "english";
}

void TestAboutHelp::manualFitsItsPage() {
    QFETCH(QString, which);
    auto help = MakeHelp(which);
    // The window is shown first so that its layouts give the widgets real geometry before the
    // recursive check.
    help->show();
    CheckLaidOut(ScrollBoxOf(help.get())->widget());
}

void TestAboutHelp::manualTextBoxesTakeTyping_data() {
    // The typing test reuses the same two rows, Polish and English.
    manualFitsItsPage_data();
}

void TestAboutHelp::manualTextBoxesTakeTyping() {
    QFETCH(QString, which);
    auto help = MakeHelp(which);
    help->show();
    const auto boxes = ScrollBoxOf(help.get())->widget()->findChildren<QTextEdit*>();
    // There must be at least five text boxes, and each must be editable and already filled.
    QVERIFY(boxes.size() >= 5);
    for (QTextEdit* box : boxes) {
        QVERIFY(!box->isReadOnly());
        QVERIFY(!box->toPlainText().isEmpty());
    }
    QTextEdit* box = boxes.front();
    // The cursor is moved to the start, so the typed letters land at the front and startsWith
    // proves that the typing went in.
    box->moveCursor(QTextCursor::Start);
    QTest::keyClicks(box, "abc");
    QVERIFY(box->toPlainText().startsWith("abc"));
}

void TestAboutHelp::resourcesLoad_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // Twenty-three toolbar glyphs share the 16 by 16 design size, and SpeedButton8 below is the
    // one wider glyph.
    for (const char* glyph : {"SpeedButton1",       "SpeedButton2",         "SpeedButton3",
                              "PrintSetup1",        "SpeedButton5",         "SpeedButton17",
                              "SpeedButton10",      "SpeedButton19",        "SpeedButton18",
                              "SpeedButton15",      "SpeedButton16",        "SpeedButton20",
                              "SpeedButton21",      "SpeedButton7",         "SBPobierzOkres",
                              "SBPobierzCalosc",    "SBPobierzNowe",        "SBKasuj",
                              "SpeedButton12",      "SpeedButton11",        "Form2_SpeedButton1",
                              "Form2_SpeedButton2", "Wyszukaj_SpeedButton1"}) {
        const QString path = QString(":/glyphs/%1.svg").arg(glyph);
        // The row name is the resource path, so a failing row names its file.
        QTest::newRow(qPrintable(path)) << path << QSize(16, 16);
    }
    QTest::newRow(":/glyphs/SpeedButton8.svg") << ":/glyphs/SpeedButton8.svg" << QSize(44, 16);
    // Seven pictures, each with its own design size.
    const struct {
        const char* name;
        QSize size;
    } pictures[] = {{"program-icon", {64, 64}},    {"logo", {120, 64}},
                    {"converter", {240, 110}},     {"cable", {240, 110}},
                    {"wiring-direct", {300, 110}}, {"wiring-converter", {300, 110}},
                    {"search", {327, 139}}};
    for (const auto& picture : pictures) {
        const QString path = QString(":/pictures/%1.svg").arg(picture.name);
        QTest::newRow(qPrintable(path)) << path << picture.size;
    }
}

void TestAboutHelp::resourcesLoad() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    // isValid means the SVG was parsed. defaultSize is the size the SVG document declares for
    // itself, and it must equal the design size.
    QSvgRenderer renderer(path);
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.defaultSize(), size);
    // The same resource must also load through QIcon, and it must give a non-null pixmap at the
    // design size.
    const QIcon icon(path);
    QVERIFY(!icon.isNull());
    const QPixmap pixmap = icon.pixmap(size);
    QVERIFY(!pixmap.isNull());
    // Something is drawn: the picture is not all transparent.
    const QImage image = pixmap.toImage();
    bool drawn = false;
    // The scan stops at the first pixel with non-zero alpha. An image that is transparent
    // everywhere is scanned to the end and fails.
    for (int y = 0; y < image.height() && !drawn; ++y) {
        for (int x = 0; x < image.width() && !drawn; ++x) {
            drawn = qAlpha(image.pixel(x, y)) != 0;
        }
    }
    QVERIFY(drawn);
}

// QTEST_MAIN creates the application object and runs every private slot of the class.
QTEST_MAIN(TestAboutHelp)
#include "test_about_help.moc"
