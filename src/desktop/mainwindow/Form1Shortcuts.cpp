// The main window's own desktop items and keys: the recent-files menu, find
// next (F3), the editing-mode sign and the keyboard shortcuts, created and
// bound; and the rule that only an available control runs its command
// (ActionAvailable), with menus that gate their items.
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableView>

#include "desktop/dialogs/FindReplaceDialog.h"
#include "desktop/mainwindow/DesktopFilters.h"
#include "desktop/mainwindow/Form1.h"

namespace {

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

const QKeySequence kConnectKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_C);

// Keys of items other windows put into the File menu, by the item's name.
struct ItemKeys {
    const char* name;
    QKeySequence keys;
};
const ItemKeys kFileMenuItemKeys[] = {
    {"Archiwum1", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},  // the archive
};

}  // namespace

void TForm1::ApplyFileMenuItemKeys(QAction* item) {
    for (const ItemKeys& k : kFileMenuItemKeys) {
        if (item->objectName() == QLatin1String(k.name)) {
            item->setShortcut(k.keys);
        }
    }
}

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
        // The welder's commands on Ctrl+Shift, where no edit box has a key
        // of its own: connect, both table downloads, the text download and
        // the new records. (Erasing the memory has no key: it cannot be
        // undone.)
        {Poczsizezgrzewark1, kConnectKeys},
        {N31, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)},
        {N21, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {N11, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X)},
        {Pobierznowe1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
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
    } shown[] = {{w1, Trybrcznejedycjitabeli1},
                 {Usuzaznaczonezgrzewy1, Usuzaz1},
                 {Kopiuj2, Kopiuj1},
                 {Wklej2, Wklej1},
                 {Znajd2, Znajd1},
                 {Znajdizaspdowolnytekst1, Zastp1},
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
    header->viewport()->installEventFilter(new tav::shell::HeaderDragWatcher(headerDragged_, this));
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
    auto* forwarder = new tav::shell::ReportDropForwarder(*this, this);
    for (QWidget* child :
         std::initializer_list<QWidget*>{Pulpit->viewport(), ComboBox1->lineEdit(), Edit3, Edit2}) {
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

// ------------------------------------------------------------ find next

void TForm1::Znajdznastepny1Click() {
    tav::FindReplaceDialog* dialog = lastSearchDialog_ != nullptr ? lastSearchDialog_ : FindDialog1;
    if (dialog->FindText().isEmpty()) {
        Znajd1Click();
        return;
    }
    ReplaceDialog1Find(dialog);
}
