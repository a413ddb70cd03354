/*
 * Shows a verify result in a resizable dialog: a bold summary label, an optional line naming the
 * archive, a fixed-width, non-wrapping text view, and Save, Print and OK buttons. The constructor
 * only builds and lays out the widgets, so ShowResult must run before the dialog is shown; it sets
 * the button captions, the texts and the size. SaveAsText and Print both work from text_, the full
 * text including its summary line, not only the part the view shows. FitToScreen measures the
 * view's lines to choose a size, kept within a share of the screen.
 */
#include "desktop/archive/VerifyDialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/reports/ReportFile.h"
#include "desktop/platform/PlatformService.h"
#include "desktop/platform/QtText.h"
#include "desktop/platform/QtTexts.h"
#include "desktop/printing/PrintFile.h"

namespace tav {
namespace {

using text::Id;

// The share of the screen the window takes at most when it first shows.
constexpr double kScreenShare = 0.85;

}  // namespace

VerifyDialog::VerifyDialog(QWidget* parent, PlatformService& platform)
    : QDialog(parent), platform_(platform) {
    setObjectName(QStringLiteral("VerifyDialog"));
    setSizeGripEnabled(true);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("VerifySummary"));
    summary_->setWordWrap(true);
    QFont bold = summary_->font();
    bold.setBold(true);
    summary_->setFont(bold);

    view_ = new QPlainTextEdit(this);
    view_->setObjectName(QStringLiteral("VerifyText"));
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("VerifySaveButton"));
    connect(save_, &QPushButton::clicked, this, &VerifyDialog::SaveAsText);
    print_ = new QPushButton(this);
    print_->setObjectName(QStringLiteral("VerifyPrintButton"));
    connect(print_, &QPushButton::clicked, this, &VerifyDialog::Print);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ok_ = box->button(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("VerifyOkButton"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save_);
    buttons->addWidget(print_);
    buttons->addStretch();
    buttons->addWidget(box);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    used_ = new QLabel(this);
    used_->setObjectName(QStringLiteral("VerifyArchiveUsed"));
    used_->setWordWrap(true);
    // Stays hidden until SetArchiveUsed gives it non-empty words.
    used_->hide();
    layout->addWidget(used_);
    // Stretch 1 gives the view all height the summary, archive line and buttons do not need.
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);
}

void VerifyDialog::ShowResult(const archive::VerifyResult& result, std::uint8_t language) {
    // Kept so SaveAsText and Print later use the same language for their captions and messages.
    language_ = language;
    text_ = archive::VerifyText(result, language);
    setWindowTitle(text::Q(Id::VerifyWindowTitle, language));
    save_->setText(text::Q(Id::VerifySaveText, language));
    print_->setText(text::Q(Id::VerifyPrint, language));
    summary_->setText(FromUtf8(archive::VerifySummary(result, language)));
    // The summary stands above; the view holds the groups.
    const std::size_t firstLineEnd = text_.find('\n');
    std::string_view groups(text_);
    // Drops the first line and its newline. For "Summary\n\nGroup A\n", firstLineEnd is 7 and 8
    // characters go, leaving "\nGroup A\n". A text with no newline is dropped entirely.
    groups.remove_prefix(firstLineEnd == std::string::npos ? groups.size() : firstLineEnd + 1);
    // Strips the blank lines that separate the summary from the groups; "\nGroup A\n" becomes
    // "Group A\n".
    while (!groups.empty() && groups.front() == '\n') {
        groups.remove_prefix(1);
    }
    view_->setPlainText(FromUtf8(groups));
    // With no groups the view is hidden, and FitToScreen then asks for no height for it.
    view_->setVisible(!groups.empty());
    // Must follow setPlainText and setVisible, because FitToScreen measures the view's text and
    // checks whether it is hidden.
    FitToScreen();
}

void VerifyDialog::FitToScreen() {
    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : nullptr;
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // Without a screen at all, a 1024 by 768 area is assumed.
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QFontMetrics metrics(view_->font());
    int widest = 0;
    int lines = 0;
    // A trailing newline yields a final empty piece, which still counts as a line.
    for (const QString& line : view_->toPlainText().split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
        ++lines;
    }
    // The frame, the summary and the buttons around the text.
    const int chromeHeight = 140;
    const int wanted = view_->isHidden() ? 0 : lines * metrics.lineSpacing() + chromeHeight;
    const int maxWidth = static_cast<int>(area.width() * kScreenShare);
    const int maxHeight = static_cast<int>(area.height() * kScreenShare);
    // The lower bound is capped at maxWidth because std::clamp needs low not above high. With a
    // widest line of 600 on a 1920-wide area, maxWidth is 1632 and the width becomes 680; a
    // 500-wide area gives 425 at most.
    const int width = std::clamp(widest + 80, std::min(520, maxWidth), maxWidth);
    // A hidden view gives wanted 0, so the height becomes 160, or maxHeight when that is smaller.
    const int height = std::clamp(wanted, std::min(160, maxHeight), maxHeight);
    // Keeps the user from resizing the window past the available screen area.
    setMaximumSize(area.size());
    resize(width, height);
    move(area.center() - QPoint(width / 2, height / 2));
}

void VerifyDialog::SaveAsText() {
    FileDialogSettings settings{text::Q(Id::VerifyTextFilter, language_), 1,
                                QStringLiteral("*.txt"), QString()};
    const std::optional<QString> chosen = platform_.SaveFileDialog(settings);
    // A cancelled dialog or an empty path saves nothing.
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    QString path = *chosen;
    // Only a name without any suffix gets ".txt"; "report.log" is kept as chosen.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".txt");
    }
    // Writes only when text::MayReplaceFile allows it; the result of SaveFileSafely is then passed
    // to text::SaveSucceeded.
    if (text::MayReplaceFile(platform_, path, language_)) {
        text::SaveSucceeded(
            platform_, reports::SaveFileSafely(path.toLocal8Bit().toStdString(), text_), language_);
    }
}

void VerifyDialog::Print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(text::Q(Id::VerifyWindowTitle, language_));
    // A cancelled print dialog prints nothing.
    if (!platform_.PrintDialog(printer)) {
        return;
    }
    QStringList lines = FromUtf8(text_).split(QLatin1Char('\n'));
    // Trailing empty lines are removed, so a text ending in newlines does not print blank lines at
    // its end.
    while (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
    }
    if (!reports::PrintTextLines(lines, printer, text::Q(Id::PageLabel, language_))) {
        // A failed print is reported in the language of the last result.
        platform_.MessageDialog(text::Q(Id::PrintFailed, language_), MsgKind::Error, kBtnOk);
    }
}

void VerifyDialog::SetArchiveUsed(const QString& words) {
    used_->setText(words);
    used_->setVisible(!words.isEmpty());
}

}  // namespace tav
