/*
 * Replaces one construction-site ID across the main window's table. Each showing, FormShow copies
 * column 0 of the selected row into Edit1 and sets the captions. Button1Click, reached by the
 * button or by Enter in Edit2 through the event filter, rewrites every row whose column 0 equals
 * Edit1, reports the count and accepts. The cells are read and written as CP1250 text, while the
 * widgets hold QStrings.
 */
#include "desktop/dialogs/Form10.h"

#include <algorithm>
#include <string>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtText.h"
#include "desktop/platform/QtTexts.h"
#include "desktop/table/GridSelection.h"

using tav::text::Id;

namespace {

// The limit for typed IDs; FormShow can raise Edit1's limit above it for a longer ID taken from
// the table.
constexpr int kMaxIdLength = 80;

// Builds a box holding one line edit, hands the edit back through the reference and returns the
// box for the caller to add to a layout.
QGroupBox* NewBoxWithEdit(QWidget* parent, const char* boxName, QLineEdit*& edit,
                          const char* editName) {
    auto* box = new QGroupBox(parent);
    box->setObjectName(QString::fromLatin1(boxName));
    auto* row = new QHBoxLayout(box);
    edit = new QLineEdit(box);
    edit->setObjectName(QString::fromLatin1(editName));
    edit->setMaxLength(kMaxIdLength);
    row->addWidget(edit);
    return box;
}

}  // namespace

TForm10::TForm10(TForm1& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QString());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(435, 165);

    auto* column = new QVBoxLayout(this);
    GroupBox1 = NewBoxWithEdit(this, "GroupBox1", Edit1, "Edit1");
    GroupBox2 = NewBoxWithEdit(this, "GroupBox2", Edit2, "Edit2");
    column->addWidget(GroupBox1);
    column->addWidget(GroupBox2);
    auto* buttons = new QHBoxLayout();
    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Enter replaces only from Edit2 (Edit2KeyDown); Esc cancels as the
    // dialog's own reject does.
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    column->addLayout(buttons);

    // The filter catches Enter in Edit2 before the line edit or the dialog acts on it.
    Edit2->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

// FormShow runs before the base class shows the window, so every showing refills the ID and the
// captions first.
void TForm10::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TForm10::FormShow() {
    const tav::GridSelectionRect selection = tav::CurrentGridSelection(*form_.Grid);
    // Only a selection starting in column 0 brings an ID; otherwise Edit1 keeps its text from the
    // last use.
    if (selection.left == 0) {
        // The whole ID, however long: a cut one would match no row. The box
        // takes 80 characters from the keyboard, more only when filled here.
        const QString id = tav::FromCp1250(form_.GridCells.Cell(0, selection.top));
        // QLineEdit::setText cuts text to the current maximum length, so the limit is raised
        // first. A 95-character ID gives max(80, 95) = 95 and stays whole; a later 20-character
        // one sets the limit back to max(80, 20) = 80.
        Edit1->setMaxLength(std::max<int>(kMaxIdLength, static_cast<int>(id.size())));
        Edit1->setText(id);
        Edit2->setFocus();
    }
    const std::uint8_t language = form_.InterfaceLanguage;
    // For any other language value the captions stay as they were, which is empty on the first
    // showing.
    if (language == 0 || language == 1) {
        setWindowTitle(tav::text::Q(Id::SiteDialogTitle, language));
        GroupBox1->setTitle(tav::text::Q(Id::SiteDialogCurrent, language));
        GroupBox2->setTitle(tav::text::Q(Id::SiteDialogNew, language));
        Button1->setText(tav::text::Q(Id::SiteDialogReplace, language));
        Button2->setText(tav::text::Q(Id::SiteDialogCancel, language));
    }
}

void TForm10::Button1Click() {
    const std::string from = tav::ToCp1250(Edit1->text());
    const std::string to = tav::ToCp1250(Edit2->text());
    tav::records::GridData& cells = form_.GridCells;
    int count = 0;
    // The match is exact and case-sensitive on the whole cell, over every row including the
    // heading row. An empty Edit1 matches every empty cell. A row is counted even when the new
    // text equals the old.
    for (int row = 0; row < cells.RowCount(); ++row) {
        if (cells.Cell(0, row) == from) {
            cells.SetCell(0, row, to);
            ++count;
        }
    }

    const std::uint8_t language = form_.InterfaceLanguage;
    tav::PlatformService& platform = form_.Platform();
    // The Polish text puts the count after the message and the English text puts it before; other
    // languages get no report.
    if (count > 0) {
        if (language == 0) {
            platform.MessageDialog(tav::text::Pl(Id::ReplacedCount) + QString::number(count),
                                   tav::MsgKind::Information, tav::kBtnOk);
        } else if (language == 1) {
            platform.MessageDialog(QString::number(count) + tav::text::En(Id::ReplacedCount),
                                   tav::MsgKind::Information, tav::kBtnOk);
        }
    } else if (language == 0 || language == 1) {
        platform.MessageDialog(tav::text::Q(Id::SiteIdNotFound1, language) + Edit1->text() +
                                   tav::text::Q(Id::SiteIdNotFound2, language),
                               tav::MsgKind::Error, tav::kBtnOk);
    }
    accept();
}

void TForm10::Button2Click() {
    reject();
}

void TForm10::Edit2KeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Button1Click();
    }
}

bool TForm10::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Edit2KeyDown(key);
            // The key is consumed, so neither the line edit nor the dialog acts on the same press
            // again.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
