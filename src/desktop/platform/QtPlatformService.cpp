/*
 * Qt implementation of PlatformService. Message boxes are built on QMessageBox, and file dialogs
 * are driven by FileDialogSettings. It also provides the print, preview and page-setup dialogs,
 * the desktop's open and print actions, event processing and a user QSettings made on first use. A
 * "Name|patterns|Name|patterns" filter string becomes Qt name filters through NameFilters and
 * FilterPatterns. After a save, WithFilterExtension adds the chosen filter's extension to a name
 * typed without one.
 */
#include "desktop/platform/QtPlatformService.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include "desktop/printing/PrintFile.h"

namespace tav {
namespace {

// ShellExecute's callers treat any value above 32 as success, so 42 passes and 2 fails.
constexpr int kShellOk = 42;
constexpr int kShellFailed = 2;
// How long the desktop's opener may take to say whether it could show a
// file. One that is still running then has started a program that shows
// it (an opener may wait for the browser it started).
constexpr int kOpenerVerdictMs = 4000;

QString Title() {
    const QString name = QGuiApplication::applicationDisplayName();
    // Falls back to a fixed title when the application has no display name.
    return name.isEmpty() ? QStringLiteral("Tavelin") : name;
}

QMessageBox::Icon IconOf(MsgKind kind) {
    switch (kind) {
        case MsgKind::Warning:
            return QMessageBox::Warning;
        case MsgKind::Error:
            return QMessageBox::Critical;
        case MsgKind::Information:
            return QMessageBox::Information;
        case MsgKind::Confirmation:
            return QMessageBox::Question;
    }
    // Reached only for a value outside the enum.
    return QMessageBox::NoIcon;
}

QStringList SplitFilter(const QString& filter) {
    // Even positions are names and odd positions their patterns: "Text|*.txt|All|*" gives Text,
    // *.txt, All, *.
    return filter.split(QLatin1Char('|'));
}

// Hands a local file to the desktop's opener (xdg-open) and waits for its
// verdict: true when it started a program for the file, false when there is
// no opener, it cannot run, or it reports that nothing could open the file
// (no browser, no handler for the type). QDesktopServices cannot tell: it
// only reports that the opener was started.
bool OpenWithDesktopOpener(const QString& path) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        return false;
    }
    // The process object outlives this call when the opener keeps running
    // (it waits for the browser); it goes once the opener ends.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({path});
    // The opener's output is discarded rather than read.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // deleteLater on finished frees the object whenever the opener ends, including after this
    // function has returned.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // Each wait below can block for up to kOpenerVerdictMs, so up to about 8000 ms in total, hence
    // the wait cursor.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    process->start();
    bool opened = false;
    // If the opener has not started in time, it is deleted here. If it is still running after the
    // second wait, that counts as success. Otherwise only a normal exit with code 0 is success.
    if (!process->waitForStarted(kOpenerVerdictMs)) {
        delete process;
    } else if (!process->waitForFinished(kOpenerVerdictMs)) {
        opened = true;
    } else {
        opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    }
    QGuiApplication::restoreOverrideCursor();
    return opened;
}

}  // namespace

QStringList FilterPatterns(const QString& filter, int index) {
    const QStringList parts = SplitFilter(filter);
    // The index is 1-based. Filter 2 of "Text|*.txt|Csv|*.csv;*.tsv" reads parts[3] and gives
    // *.csv and *.tsv. An index below 1 or past the last pattern part gives an empty list.
    const qsizetype at = static_cast<qsizetype>(index - 1) * 2 + 1;
    QStringList patterns;
    if (index < 1 || at >= parts.size()) {
        return patterns;
    }
    for (const QString& p : parts.at(at).split(QLatin1Char(';'))) {
        const QString trimmed = p.trimmed();
        if (!trimmed.isEmpty()) {
            patterns << trimmed;
        }
    }
    return patterns;
}

QStringList NameFilters(const QString& filter) {
    const QStringList parts = SplitFilter(filter);
    QStringList out;
    // A trailing name with no pattern part after it is left out. "Text|*.txt|Csv|*.csv;*.tsv"
    // gives "Text (*.txt)" and "Csv (*.csv *.tsv)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = FilterPatterns(filter, static_cast<int>(i / 2 + 1));
        out << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns.join(QLatin1Char(' ')));
    }
    return out;
}

QString WithFilterExtension(const QString& path, const QStringList& patterns) {
    // A file name that already contains a dot keeps its name, as does any path when no patterns
    // are given.
    if (path.isEmpty() || patterns.isEmpty() || QFileInfo(path).fileName().contains('.')) {
        return path;
    }
    // Only a first pattern of the form "*.ext" without wildcards counts. "*.txt" appends ".txt",
    // while "*" or "*.t?t" leave the path unchanged.
    static const QRegularExpression kPlainExtension(QStringLiteral("^\\*(\\.[^*?\\[\\]]+)$"));
    const QRegularExpressionMatch m = kPlainExtension.match(patterns.first());
    return m.hasMatch() ? path + m.captured(1) : path;
}

bool LooksLikeUrl(const QString& file) {
    // Needs at least two characters before the colon, so "file:x" counts as a URL but a drive path
    // such as "C:\x" does not.
    static const QRegularExpression kScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return kScheme.match(file).hasMatch();
}

QtPlatformService::QtPlatformService(QWidget* parentWindow) : parent_(parentWindow) {}

QtPlatformService::~QtPlatformService() = default;

Answer QtPlatformService::MessageDialog(const QString& text, MsgKind kind, unsigned buttons) {
    QMessageBox box(IconOf(kind), Title(), text, QMessageBox::NoButton, parent_);
    QMessageBox::StandardButtons set;
    if ((buttons & kBtnYes) != 0U)
        set |= QMessageBox::Yes;
    if ((buttons & kBtnNo) != 0U)
        set |= QMessageBox::No;
    if ((buttons & kBtnOk) != 0U)
        set |= QMessageBox::Ok;
    if ((buttons & kBtnCancel) != 0U)
        set |= QMessageBox::Cancel;
    // No button bit at all still gives a box with OK, so the box always has a way out.
    if (set == QMessageBox::NoButton) {
        set = QMessageBox::Ok;
    }
    box.setStandardButtons(set);
    // kBtnDefaultNo takes effect only when No is among the buttons.
    if ((buttons & kBtnDefaultNo) != 0U && (set & QMessageBox::No) != 0) {
        box.setDefaultButton(QMessageBox::No);
    }
    // The text can be selected and copied (Ctrl+A, Ctrl+C), e.g. to pass an
    // error on to support.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Any result other than these four standard buttons gives Answer::None.
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            return Answer::None;
    }
}

int QtPlatformService::MessageBox(const QString& text, const QString& caption, unsigned flags) {
    // The flag word: buttons in the low 4 bits, the icon in the next 4, the
    // default button from bit 8. Results are the classic box's numbers.
    struct Button {
        QMessageBox::StandardButton button;
        int result;
    };
    std::vector<Button> buttons;
    // kMbYesNo | kMbIconWarning | kMbDefButton2 = 4 | 48 | 256 = 308, which gives Yes and No, the
    // warning icon and default index 1, which is No. Unknown low values give OK alone.
    switch (flags & 0xFU) {
        case 1:
            buttons = {{QMessageBox::Ok, 1}, {QMessageBox::Cancel, 2}};
            break;
        case 2:
            buttons = {{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}};
            break;
        case 3:
            buttons = {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Cancel, 2}};
            break;
        case 4:
            buttons = {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}};
            break;
        case 5:
            buttons = {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, 2}};
            break;
        default:
            buttons = {{QMessageBox::Ok, 1}};
            break;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & 0xF0U) {
        case 16:
            icon = QMessageBox::Critical;
            break;
        case 32:
            icon = QMessageBox::Question;
            break;
        case 48:
            icon = QMessageBox::Warning;
            break;
        case 64:
            icon = QMessageBox::Information;
            break;
        default:
            break;
    }
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, parent_);
    for (const Button& b : buttons) {
        box.addButton(b.button);
    }
    // The default index counts from 0 in the button list. An index beyond the set leaves Qt's own
    // default.
    const std::size_t defaultIndex = (flags >> 8) & 0xFU;
    if (defaultIndex < buttons.size()) {
        box.setDefaultButton(buttons[defaultIndex].button);
    }
    const int pressed = box.exec();
    for (const Button& b : buttons) {
        // exec returns the pressed standard button, which is mapped back to its classic number.
        // Anything unmatched gives 0.
        if (pressed == b.button) {
            return b.result;
        }
    }
    return 0;
}

std::optional<QString> QtPlatformService::RunFileDialog(FileDialogSettings& settings, bool save) {
    QFileDialog dialog(parent_);
    // An empty folder leaves the starting directory to Qt.
    if (!settings.folder.isEmpty()) {
        dialog.setDirectory(settings.folder);
    }
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The program asks its own overwrite question once the name is final
    // (an extension may still be added); the dialog must not ask first.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, save);
    const QStringList filters = NameFilters(settings.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // A stored index out of range falls back to the first filter: 5 with three filters selects
        // filter 1.
        const int index = settings.filterIndex >= 1 && settings.filterIndex <= filters.size()
                              ? settings.filterIndex
                              : 1;
        dialog.selectNameFilter(filters.at(index - 1));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // filterIndex is updated for both open and save, before the extension is worked out, so the
    // extension follows the filter the user ended on.
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    if (chosen >= 0) {
        settings.filterIndex = static_cast<int>(chosen + 1);
    }
    QString path = dialog.selectedFiles().first();
    if (save) {
        // A name typed without an extension gets the chosen filter's
        // extension, or the default extension when the filter has none.
        QStringList patterns = FilterPatterns(settings.filter, settings.filterIndex);
        // defaultExt is used only when the chosen filter gives no patterns. Like a pattern, it
        // must have the "*.ext" form to be appended.
        if (patterns.isEmpty() && !settings.defaultExt.isEmpty()) {
            patterns << settings.defaultExt;
        }
        path = WithFilterExtension(path, patterns);
    }
    return path;
}

std::optional<QString> QtPlatformService::SaveFileDialog(FileDialogSettings& settings) {
    return RunFileDialog(settings, true);
}

std::optional<QString> QtPlatformService::OpenFileDialog(FileDialogSettings& settings) {
    return RunFileDialog(settings, false);
}

bool QtPlatformService::PrintDialog(QPrinter& printer) {
    QPrintDialog dialog(&printer, parent_);
    return dialog.exec() == QDialog::Accepted;
}

bool QtPlatformService::PrintDocumentDialog(QPrinter& printer, int pageCount) {
    QPrintDialog dialog(&printer, parent_);
    // The range is at least 1..1, even for a page count of 0.
    dialog.setMinMax(1, std::max(1, pageCount));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    return dialog.exec() == QDialog::Accepted;
}

void QtPlatformService::PrintPreview(QPrinter& printer,
                                     const std::function<void(QPrinter&)>& paint) {
    QPrintPreviewDialog dialog(&printer, parent_);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                     [&paint](QPrinter* target) { paint(*target); });
    dialog.exec();
}

bool QtPlatformService::PrinterSetupDialog(QPrinter& printer) {
    QPageSetupDialog dialog(&printer, parent_);
    return dialog.exec() == QDialog::Accepted;
}

int QtPlatformService::ShellExecute(const QString& verb, const QString& file) {
    if (verb == QLatin1String("open")) {
        // A URL's result is QDesktopServices' own. A local file must exist and is handed to the
        // opener by absolute path.
        if (LooksLikeUrl(file)) {
            return QDesktopServices::openUrl(QUrl(file)) ? kShellOk : kShellFailed;
        }
        const QFileInfo info(file);
        if (!info.exists()) {
            return kShellFailed;
        }
        return OpenWithDesktopOpener(info.absoluteFilePath()) ? kShellOk : kShellFailed;
    }
    if (verb == QLatin1String("print")) {
        if (!QFileInfo(file).isFile()) {
            return kShellFailed;
        }
        // Printing goes to the system's default printer without a dialog. With no default printer
        // configured, it fails.
        const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
        if (defaultPrinter.isNull()) {
            return kShellFailed;
        }
        QPrinter printer(defaultPrinter, QPrinter::HighResolution);
        return reports::PrintReportFile(file, printer) ? kShellOk : kShellFailed;
    }
    // Any verb other than "open" and "print" fails.
    return kShellFailed;
}

QSettings* QtPlatformService::UserSettings() {
    if (settings_ == nullptr) {
        // Made on first call and kept for the service's lifetime, so every caller shares one
        // object.
        settings_ =
            std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                        QStringLiteral("tavelin"), QStringLiteral("tavelin"));
    }
    return settings_.get();
}

void QtPlatformService::ProcessMessages(bool userInput) {
    // With userInput false, Qt holds clicks and keys back rather than discarding them.
    QCoreApplication::processEvents(userInput ? QEventLoop::AllEvents
                                              : QEventLoop::ExcludeUserInputEvents);
}

}  // namespace tav
