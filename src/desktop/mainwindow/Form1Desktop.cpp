// What makes the main window a desktop program beside its commands: the
// keyboard shortcuts and the rule that only an available control runs its
// command, Qt's own texts in the interface language, the caption with the
// file name, the recent files, opening a report dropped on the window, the
// fitted column widths, the editing-mode sign, and what is remembered for
// the user between runs (window geometry, column widths, recent files, the
// file dialogs' last folder) in the user's settings, never in config.cfg.
#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QComboBox>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QTranslator>
#include <QUrl>

#include "desktop/platform/QtText.h"
#include "desktop/table/GridModel.h"
#include "desktop/dialogs/FindReplaceDialog.h"
#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtLanguage.h"
#include "desktop/platform/QtTexts.h"
#include "core/texts/Texts.h"

using tav::text::Id;

namespace {

// Keys of the user's settings.
constexpr const char* kGeometryKey = "window/geometry";
constexpr const char* kColumnWidthsKey = "table/columnWidths";
constexpr const char* kRecentFilesKey = "files/recent";
constexpr const char* kLastFolderKey = "files/lastFolder";

constexpr int kMinColumnWidth = 60;
// Up to this many data rows every row is measured; beyond it the first
// half of them and an even spread over the rest.
constexpr int kMeasuredRows = 400;

QString AppTitle() {
    return tav::text::Q(Id::AppTitle, 0);
}

bool IsReportFileName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html") ||
           suffix == QLatin1String("txt");
}

// Hands drags and drops of report files on a child that would take them as
// text (the text view, the edit boxes) to the main window, so a dropped
// report is opened wherever it lands.
class ReportDropForwarder final : public QObject {
  public:
    ReportDropForwarder(TForm1& form, QObject* parent) : QObject(parent), form_(form) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                if (drop->mimeData() == nullptr || !drop->mimeData()->hasUrls()) {
                    break;
                }
                if (event->type() == QEvent::Drop) {
                    form_.DropReport(*drop);
                } else {
                    form_.OfferReportDrop(*drop);
                }
                return true;
            }
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    TForm1& form_;
};

// Marks a column-width change as the user's while a mouse button is down on
// the table's header (a drag of a section's edge, a double click on it).
class HeaderDragWatcher final : public QObject {
  public:
    HeaderDragWatcher(bool& dragging, QObject* parent) : QObject(parent), dragging_(dragging) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                dragging_ = true;
                break;
            case QEvent::MouseButtonRelease:
                dragging_ = false;
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool& dragging_;
};

// The items of a menu of the menu bar, gated by the menu: while the menu is
// disabled its items are too, so neither a shortcut nor the accessibility
// interface runs them; each keeps its own state for when the menu is
// enabled again.
QActionGroup* MenuItemsGate(QMenu* menu) {
    static const QString kGateName = QStringLiteral("MenuItemsGate");
    auto* gate = menu->findChild<QActionGroup*>(kGateName, Qt::FindDirectChildrenOnly);
    if (gate == nullptr) {
        gate = new QActionGroup(menu);
        gate->setObjectName(kGateName);
        gate->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    }
    for (QAction* item : menu->actions()) {
        if (!item->isSeparator() && item->actionGroup() == nullptr) {
            gate->addAction(item);
        }
    }
    return gate;
}

QTranslator* QtTranslator() {
    static QTranslator* translator = nullptr;
    if (translator == nullptr && QCoreApplication::instance() != nullptr) {
        translator = new QTranslator(QCoreApplication::instance());
    }
    return translator;
}

}  // namespace

// ------------------------------------------------------------ Qt's own texts

namespace tav::shell {

bool UseQtLanguage(bool polish) {
    QTranslator* translator = QtTranslator();
    if (translator == nullptr) {
        return false;
    }
    static int current = -1;  // 0 Polish, 1 English, -1 not set yet
    const int wanted = polish ? 0 : 1;
    if (current == wanted) {
        return polish && !translator->isEmpty();
    }
    current = wanted;
    const QLocale locale = polish ? QLocale(QLocale::Polish, QLocale::Poland)
                                  : QLocale(QLocale::English, QLocale::UnitedKingdom);
    QLocale::setDefault(locale);
    QCoreApplication::removeTranslator(translator);
    bool loaded = false;
    if (polish) {
        loaded = translator->load(QStringLiteral("qtbase_pl"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (loaded) {
            QCoreApplication::installTranslator(translator);
        }
    }
    // Calendars made before the switch name their days in the new language.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* calendar = qobject_cast<QCalendarWidget*>(widget)) {
            calendar->setLocale(locale);
        }
    }
    return loaded;
}

}  // namespace tav::shell

void TForm1::ApplyQtLanguage() {
    tav::shell::UseQtLanguage(InterfaceLanguage != 1);
}

// ------------------------------------------------------------ building

void TForm1::BuildDesktopMenus() {
    OstatniePliki1 = new QMenu(Plik1);
    OstatniePliki1->setObjectName(QStringLiteral("OstatniePliki1"));
    Plik1->insertMenu(N23, OstatniePliki1);
    OstatniePliki1->menuAction()->setObjectName(QStringLiteral("OstatniePliki1Entry"));

    Znajdznastepny1 = new QAction(Edycja1);
    Znajdznastepny1->setObjectName(QStringLiteral("Znajdznastepny1"));
    Edycja1->insertAction(Zastpnazwlokalizacji1, Znajdznastepny1);

    EditModeLabel = new QLabel(StatusBar);
    EditModeLabel->setObjectName(QStringLiteral("EditModeLabel"));
    EditModeLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar->addPermanentWidget(EditModeLabel);
    EditModeLabel->hide();

    // The usual keys; a menu shows each beside its item. A shortcut runs
    // only while its item can be used (see ActionAvailable).
    const struct {
        QAction* action;
        QKeySequence keys;
    } shortcuts[] = {
        {N13, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {N23, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {N32, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {N51, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {Kopiuj1, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {Wklej1, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {Znajd1, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {Zastp1, QKeySequence(Qt::CTRL | Qt::Key_H)},
        {Znajdznastepny1, QKeySequence(Qt::Key_F3)},
        {Trybrcznejedycjitabeli1, QKeySequence(Qt::CTRL | Qt::Key_E)},
        {Usuzaz1, QKeySequence(Qt::Key_Delete)},
        {N12, QKeySequence(Qt::Key_F1)},
        {Zaznaczwszystko1, QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    for (const auto& s : shortcuts) {
        s.action->setShortcut(s.keys);
    }
    // Delete belongs to the table: in the edit boxes it deletes text.
    Usuzaz1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Grid->addAction(Usuzaz1);
    // The context menus show the same keys; the main menu's items and the
    // text view itself (select all, copy, paste) take them.
    const struct {
        QAction* action;
        const QAction* like;
    } shown[] = {{w1, Trybrcznejedycjitabeli1},     {Usuzaznaczonezgrzewy1, Usuzaz1},
                 {Kopiuj2, Kopiuj1},                {Wklej2, Wklej1},
                 {Znajd2, Znajd1},                  {Znajdizaspdowolnytekst1, Zastp1},
                 {Zaznaczwszystko1, Zaznaczwszystko1}};
    for (const auto& s : shown) {
        s.action->setShortcut(s.like->shortcut());
        s.action->setShortcutContext(Qt::WidgetShortcut);
    }
}

void TForm1::BindDesktopCommands() {
    connect(Znajdznastepny1, &QAction::triggered, this, [this] {
        if (ActionAvailable(Znajdznastepny1)) {
            RunCommand([this] { Znajdznastepny1Click(); });
        }
    });
    // Find next can be used whenever find can.
    connect(Znajd1, &QAction::changed, this,
            [this] { Znajdznastepny1->setEnabled(Znajd1->isEnabled()); });
    Znajdznastepny1->setEnabled(Znajd1->isEnabled());

    // Column widths the user drags are the user's, kept between runs.
    QHeaderView* header = Grid->horizontalHeader();
    header->viewport()->installEventFilter(new HeaderDragWatcher(headerDragged_, this));
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (!headerDragged_ || width <= 0 || column < 0 ||
            column >= static_cast<int>(userColumnWidths_.size())) {
            return;
        }
        userColumnWidths_[static_cast<std::size_t>(column)] = width;
        SaveUserSettings();
    });

    // Report files dropped on the window.
    setAcceptDrops(true);
    auto* forwarder = new ReportDropForwarder(*this, this);
    for (QWidget* child : std::initializer_list<QWidget*>{
             Pulpit->viewport(), ComboBox1->lineEdit(), Edit3, Edit2}) {
        if (child != nullptr) {
            child->installEventFilter(forwarder);
        }
    }
}

// ------------------------------------------------------------ availability

bool TForm1::ActionAvailable(const QAction* action) const {
    if (action == nullptr || !action->isEnabled() || LongCommandRunning()) {
        return false;
    }
    for (QObject* owner : action->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(owner);
        if (menu == nullptr) {
            continue;
        }
        if (menu == PopupMenu1) {
            if (!IsShown(Grid)) {
                return false;
            }
        } else if (menu == PopupMenuPulpit) {
            if (!IsShown(Pulpit)) {
                return false;
            }
        } else if (!IsMenuEnabled(menu)) {
            return false;
        }
    }
    return true;
}

void TForm1::SetMenuEnabled(QMenu* menu, bool enabled) {
    if (menu != nullptr) {
        menu->menuAction()->setProperty("tavelinMenuEnabled", enabled);
        menu->menuAction()->setEnabled(enabled);
        MenuItemsGate(menu)->setEnabled(enabled);
    }
}

// ------------------------------------------------------------ caption

void TForm1::SetCaption(const QString& caption) {
    caption_ = caption;
    const QString app = AppTitle();
    // Data cut short by a lost link or a cancel carries its mark in the title.
    const QString mark = DataIncomplete()
                             ? QStringLiteral(" [") +
                                   tav::text::Q(Id::IncompleteData, Language()) +
                                   QLatin1Char(']')
                             : QString();
    if (caption.isEmpty() || caption == app) {
        setWindowTitle(app + mark);
        if (StatusBar != nullptr) {
            StatusBar->setToolTip(QString());
        }
        return;
    }
    const QFileInfo file(caption);
    QString name = file.fileName().isEmpty() ? caption : file.fileName();
    // "[*]" in a title is Qt's placeholder for the modified mark.
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(name + mark + QStringLiteral(" - ") + app);
    if (StatusBar != nullptr) {
        StatusBar->setToolTip(file.absoluteFilePath());
    }
}

// ------------------------------------------------------------ files

QString TForm1::DialogStartFolder() const {
    if (!lastFolder_.isEmpty() && QDir(lastFolder_).exists()) {
        return lastFolder_;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) {
        return documents;
    }
    return QDir::homePath();
}

std::optional<QString> TForm1::RunFileDialog(tav::FileDialogSettings& dialog, bool save) {
    dialog.folder = DialogStartFolder();
    std::optional<QString> chosen =
        save ? platform_.SaveFileDialog(dialog) : platform_.OpenFileDialog(dialog);
    if (chosen && !chosen->isEmpty()) {
        lastFolder_ = QFileInfo(*chosen).absolutePath();
        SaveUserSettings();
    }
    return chosen;
}

void TForm1::NoteReportFile(const QString& path) {
    const QFileInfo file(path);
    const QString full = file.absoluteFilePath();
    lastFolder_ = file.absolutePath();
    recentFiles_.removeAll(full);
    recentFiles_.prepend(full);
    while (recentFiles_.size() > kRecentFileCount) {
        recentFiles_.removeLast();
    }
    SaveUserSettings();
    RebuildRecentMenu();
}

void TForm1::RebuildRecentMenu() {
    for (QAction* old : OstatniePliki1->actions()) {
        OstatniePliki1->removeAction(old);
        old->deleteLater();
    }
    int number = 0;
    for (const QString& path : recentFiles_) {
        ++number;
        QString shown = path;
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* entry = OstatniePliki1->addAction(QStringLiteral("&%1 %2").arg(number).arg(shown));
        entry->setObjectName(QStringLiteral("RecentFile%1").arg(number));
        connect(entry, &QAction::triggered, this, [this, entry, path] {
            if (ActionAvailable(entry)) {
                RunCommand([this, path] { OpenRecentFile(path); });
            }
        });
    }
    OstatniePliki1->menuAction()->setEnabled(!recentFiles_.isEmpty());
}

void TForm1::OpenRecentFile(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        recentFiles_.removeAll(path);
        SaveUserSettings();
        RebuildRecentMenu();
        ShowMessageInLanguage(
            tav::text::Pl(Id::RecentFileMissing1) + path + tav::text::Pl(Id::RecentFileMissing2),
            tav::text::En(Id::RecentFileMissing1) + path + tav::text::En(Id::RecentFileMissing2),
            tav::MsgKind::Error);
        return;
    }
    OpenReportFile(path);
}

QString TForm1::DroppedReportFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && IsReportFileName(url.toLocalFile())) {
            return url.toLocalFile();
        }
    }
    return {};
}

void TForm1::OfferReportDrop(QDropEvent& event) {
    if (!LongCommandRunning() && !DroppedReportFile(event.mimeData()).isEmpty()) {
        event.acceptProposedAction();
    } else {
        event.ignore();
    }
}

void TForm1::DropReport(QDropEvent& event) {
    const QString path = DroppedReportFile(event.mimeData());
    if (LongCommandRunning() || path.isEmpty()) {
        event.ignore();
        return;
    }
    event.acceptProposedAction();
    // Opened once the drop is over: the unsaved-data question is modal, and
    // the program the file came from waits for the drop to end.
    QMetaObject::invokeMethod(
        this, [this, path] { RunCommand([this, path] { OpenReportFile(path); }); },
        Qt::QueuedConnection);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    OfferReportDrop(*event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    OfferReportDrop(*event);
}

void TForm1::dropEvent(QDropEvent* event) {
    DropReport(*event);
}

// ------------------------------------------------------------ find next

void TForm1::Znajdznastepny1Click() {
    tav::FindReplaceDialog* dialog =
        lastSearchDialog_ != nullptr ? lastSearchDialog_ : FindDialog1;
    if (dialog->FindText().isEmpty()) {
        Znajd1Click();
        return;
    }
    ReplaceDialog1Find(dialog);
}

// ------------------------------------------------------------ the table

void TForm1::FitGridColumns() {
    QHeaderView* header = Grid->horizontalHeader();
    const QFontMetrics headingMetrics(header->font());
    const QFontMetrics cellMetrics(Grid->font());
    const int headingPadding =
        2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
    const int cellPadding =
        2 * (Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid) + 1) + 8;

    // The data rows measured: all of a small table; of a large one the
    // first rows and an even spread over the rest, so thousands of records
    // cost no more than a few hundred.
    const int dataRows = GridCells.RowCount() - 1;
    std::vector<int> rows;
    if (dataRows <= kMeasuredRows) {
        for (int r = 1; r <= dataRows; ++r) {
            rows.push_back(r);
        }
    } else {
        const int head = kMeasuredRows / 2;
        for (int r = 1; r <= head; ++r) {
            rows.push_back(r);
        }
        const int rest = dataRows - head;
        for (int i = 0; i < kMeasuredRows - head; ++i) {
            rows.push_back(head + 1 + static_cast<int>(static_cast<long long>(i) * rest /
                                                       (kMeasuredRows - head)));
        }
        rows.push_back(dataRows);
    }

    for (int column = 0; column < tav::records::kColumnCount; ++column) {
        const int own = userColumnWidths_[static_cast<std::size_t>(column)];
        if (own > 0) {
            header->resizeSection(column, own);
            continue;
        }
        int need = headingMetrics.horizontalAdvance(tav::FromCp1250(GridCells.Cell(column, 0))) +
                   headingPadding;
        for (int r : rows) {
            const std::string& cell = GridCells.Cell(column, r);
            if (!cell.empty()) {
                need = std::max(need, cellMetrics.horizontalAdvance(tav::FromCp1250(cell)) +
                                          cellPadding);
            }
        }
        header->resizeSection(column, std::clamp(need, kMinColumnWidth, kMaxFittedColumnWidth));
    }
}

void TForm1::ShowEditMode() {
    EditModeLabel->setText(tav::text::Q(Id::EditingStatus, Language()));
    EditModeLabel->setVisible(TableEditMode);
}

// ------------------------------------------------------------ remembered

void TForm1::LoadUserSettings() {
    userColumnWidths_.assign(static_cast<std::size_t>(tav::records::kColumnCount), 0);
    QSettings* settings = platform_.UserSettings();
    if (settings != nullptr) {
        const QStringList widths = settings->value(QLatin1String(kColumnWidthsKey)).toStringList();
        for (int i = 0; i < widths.size() && i < tav::records::kColumnCount; ++i) {
            bool number = false;
            const int width = widths.at(i).toInt(&number);
            if (number && width > 0 && width <= 4000) {
                userColumnWidths_[static_cast<std::size_t>(i)] = width;
            }
        }
        for (const QString& path : settings->value(QLatin1String(kRecentFilesKey)).toStringList()) {
            if (!path.isEmpty() && !recentFiles_.contains(path) &&
                recentFiles_.size() < kRecentFileCount) {
                recentFiles_ << path;
            }
        }
        lastFolder_ = settings->value(QLatin1String(kLastFolderKey)).toString();
    }
    RebuildRecentMenu();
}

void TForm1::SaveUserSettings() {
    QSettings* settings = platform_.UserSettings();
    if (settings == nullptr) {
        return;
    }
    QStringList widths;
    for (int width : userColumnWidths_) {
        widths << QString::number(width);
    }
    settings->setValue(QLatin1String(kColumnWidthsKey), widths);
    settings->setValue(QLatin1String(kRecentFilesKey), recentFiles_);
    settings->setValue(QLatin1String(kLastFolderKey), lastFolder_);
}

void TForm1::SaveWindowGeometry() {
    if (QSettings* settings = platform_.UserSettings()) {
        settings->setValue(QLatin1String(kGeometryKey), saveGeometry());
        settings->sync();
    }
}

bool TForm1::RestoreWindowGeometry() {
    QSettings* settings = platform_.UserSettings();
    if (settings == nullptr) {
        return false;
    }
    const QByteArray geometry = settings->value(QLatin1String(kGeometryKey)).toByteArray();
    return !geometry.isEmpty() && restoreGeometry(geometry);
}

void TForm1::ShowAsStarted() {
    if (RestoreWindowGeometry()) {
        show();
    } else {
        showMaximized();
    }
}
