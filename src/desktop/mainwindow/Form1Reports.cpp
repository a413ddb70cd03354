// Reports on the main window: writing a report file, Save as and Open.
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>

#include "core/reports/HtmlImport.h"
#include "core/reports/HtmlReport.h"
#include "core/reports/ReportFile.h"
#include "core/reports/ReportSnapshot.h"
#include "core/reports/TagReader.h"
#include "core/reports/TextReport.h"
#include "core/reports/XlsxReport.h"
#include "core/texts/Texts.h"
#include "desktop/dialogs/Postep.h"
#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtText.h"
#include "desktop/platform/QtTexts.h"

using tav::text::Id;

namespace {

// A file chosen in the Open dialog that cannot be read.
constexpr const char* kReadErrorPl = "Nie można odczytać pliku \"%1\". %2";
constexpr const char* kReadErrorEn = "Cannot read the file \"%1\". %2";

// File names travel as the file system's bytes; the dialogs and the caption
// use QString.
std::string FileSystemName(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString DisplayName(const std::string& name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
}

}  // namespace

// ------------------------------------------------------------ text view

std::vector<std::string> TForm1::PulpitLines() const {
    if (!PulpitHasLines()) {
        return {};
    }
    // One line per block of the document, read as it is: the plain-text
    // export would turn a no-break space (0xA0) into a blank and lose an
    // empty last line (the one a whole-memory download ends with).
    std::vector<std::string> lines;
    const QTextDocument* document = Pulpit->document();
    lines.reserve(static_cast<std::size_t>(document->blockCount()));
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        lines.push_back(tav::ToCp1250(block.text()));
    }
    return lines;
}

bool TForm1::PulpitHasLines() const {
    return !Pulpit->document()->isEmpty();
}

// ------------------------------------------------------------ writing

std::uint8_t TForm1::WriteReportFile(const std::string& fileName) {
    using namespace tav::reports;
    const std::uint8_t language = Language();

    const ReportKind kind = ReportKindOf(fileName);
    if (kind == ReportKind::Html && !IsShown(Grid)) {
        platform_.MessageDialog(tav::text::Q(Id::HtmlNotForText, language),
                                tav::MsgKind::Confirmation, tav::kBtnOk);
        return 1;
    }

    const std::string finalName = FinalReportFileName(fileName, kind);
    const QString shownName = DisplayName(finalName);
    // The temporary report of printing and preview is replaced silently.
    if (!SkipsOverwriteQuestion(fileName) && QFileInfo::exists(shownName)) {
        const QString question = tav::text::Q(Id::FileExists1, language) + shownName +
                                 tav::text::Q(Id::FileExists2, language);
        if (platform_.MessageDialog(question, tav::MsgKind::Confirmation,
                                    tav::kBtnYes | tav::kBtnNo) == tav::Answer::No) {
            return 1;
        }
    }

    // From now on the report has a language, also for the headings and for
    // later reports; it stays so even when the write below fails.
    if (DocumentLanguage == -1) {
        DocumentLanguage = static_cast<std::int8_t>(InterfaceLanguage == 0 ? 0 : 1);
    }

    std::string bytes;
    if (kind == ReportKind::Text && IsShown(Pulpit)) {
        bytes = WriteTextViewCopy(PulpitLines());
    } else {
        const ReportSnapshot snapshot = TableSnapshot(DocumentLanguage);
        bytes = kind == ReportKind::Html ? WriteHtmlReport(snapshot) : WriteTextReport(snapshot);
    }

    // The old file is replaced only once the new one is completely on disk.
    return tav::text::SaveSucceeded(platform_, SaveFileSafely(finalName, bytes), language) ? 0 : 1;
}

tav::reports::ReportSnapshot TForm1::TableSnapshot(std::int8_t language) const {
    return {
        .Rows = GridCells,
        .CompanyName = CompanyName(),
        .TypeLine = TypeLineText(),
        .DownloadTime = tav::ToCp1250(Edit3->text()),
        .PeriodFrom = PeriodFrom,
        .PeriodTo = PeriodTo,
        .Language = language,
    };
}

std::optional<QString> TForm1::ChooseExportPath(tav::text::Id filter, QLatin1String extension) {
    const std::uint8_t language = Language();
    tav::FileDialogSettings settings{tav::text::Q(filter, language), 1,
                                     QLatin1String("*") + extension, QString()};
    const std::optional<QString> chosen = RunFileDialog(settings, true);
    if (!chosen || chosen->isEmpty()) {
        return std::nullopt;
    }
    QString path = *chosen;
    if (!path.endsWith(extension, Qt::CaseInsensitive)) {
        path += extension;
    }
    if (!tav::text::MayReplaceFile(platform_, path, language)) {
        return std::nullopt;
    }
    return path;
}

void TForm1::EksportujXLSX1Click() {
    using namespace tav::reports;
    if (!IsShown(Grid)) {
        return;
    }
    const std::uint8_t language = Language();
    const std::optional<QString> chosen =
        ChooseExportPath(Id::ExportXlsxFilter, QLatin1String(".xlsx"));
    if (!chosen) {
        return;
    }
    const QString path = *chosen;
    // The headings follow the document's language; a table without one
    // (nothing saved yet) is written in the interface language, as saving
    // would, without giving the table that language.
    const ReportSnapshot snapshot =
        TableSnapshot(DocumentLanguage == -1 ? (InterfaceLanguage == 0 ? 0 : 1) : DocumentLanguage);
    const QByteArray name = QFile::encodeName(path);
    tav::text::SaveSucceeded(platform_, SaveXlsxReport(snapshot, name.toStdString()), language);
}

void TForm1::SpeedButton3Click() {
    RunSaveAs();
}

bool TForm1::RunSaveAs() {
    SaveDialog1.filterIndex = IsShown(Grid) ? 1 : 2;
    if (InterfaceLanguage == 0 || InterfaceLanguage == 1) {
        SaveDialog1.filter = tav::text::Q(Id::SaveFilter, InterfaceLanguage);
    }
    const std::optional<QString> chosen = RunFileDialog(SaveDialog1, true);
    if (!chosen) {
        return false;
    }
    const std::string name = FileSystemName(*chosen);
    if (WriteReportFile(name) != 0) {
        return false;
    }
    // The caption names the file really written, extension included: it is
    // the file that printing hands on.
    const QString written =
        DisplayName(tav::reports::FinalReportFileName(name, tav::reports::ReportKindOf(name)));
    SetCaption(written);
    NoteReportFile(written);
    DataModified = false;
    return true;
}

// ------------------------------------------------------------ reading

std::string TForm1::ExtractTaggedText(std::string_view startTag, std::string_view endTag) {
    return tav::reports::ExtractTaggedText(Memo1, TagCursors, startTag, endTag);
}

std::optional<QString> TForm1::ChooseReportToOpen() {
    tav::FileDialogSettings dialog = OpenDialog1;
    // The filter in the interface language ("All fusion report files").
    dialog.filter = tav::text::Q(Id::OpenFilter, Language());
    return RunFileDialog(dialog, false);
}

void TForm1::SpeedButton2Click() {
    if (InterfaceLanguage == 0 || InterfaceLanguage == 1) {
        OpenDialog1.filter = tav::text::Q(Id::OpenFilter, InterfaceLanguage);
    }
    const std::optional<QString> chosen = RunFileDialog(OpenDialog1, false);
    if (!chosen) {
        return;
    }
    OpenReportFile(*chosen);
}

QString TForm1::ReadFailure(int error) const {
    // In the interface language, never the system's own (English) words.
    const std::uint8_t language = Language();
    switch (error) {
        case ENOENT:
            return tav::text::Q(Id::FileMissing, language);
        case EACCES:
        case EPERM:
            return tav::text::Q(Id::FileNoPermission, language);
        case EISDIR:
            return tav::text::Q(Id::FileIsFolder, language);
        default:
            return tav::text::Q(Id::FileReadFailed, language).arg(error);
    }
}

void TForm1::OpenReportFile(const QString& path) {
    const bool textShown = IsShown(Pulpit) && PulpitHasLines();
    const bool tableShown = IsShown(Grid) && GridCells.RowCount() > 2;
    // No discards the shown data; Yes opens the file once they are saved,
    // and a save that was cancelled or failed keeps them and opens nothing.
    if ((textShown || tableShown) && DataModified &&
        !AskSaveData(tav::text::Pl(Id::SaveDataToAFile), tav::text::En(Id::SaveDataToAFile),
                     tav::kBtnYes | tav::kBtnNo, SaveStyle::ThroughSaveAs)) {
        return;
    }

    // The file is read before anything on the window changes, so a file
    // that cannot be read leaves the window as it was.
    const std::string name = FileSystemName(path);
    std::vector<std::string> lines;
    int error = 0;
    if (!tav::reports::LoadFileLines(name, lines, &error)) {
        const bool english = Language() == 1;
        platform_.MessageDialog(
            QString::fromUtf8(english ? kReadErrorEn : kReadErrorPl).arg(path, ReadFailure(error)),
            tav::MsgKind::Error, tav::kBtnOk);
        return;
    }

    if (tav::reports::ReportKindOf(name) == tav::reports::ReportKind::Html) {
        OpenHtmlReport(path, std::move(lines));
    } else {
        OpenTextFile(path, lines);
    }
}

void TForm1::OpenHtmlReport(const QString& path, std::vector<std::string> lines) {
    using namespace tav::reports;
    const std::uint8_t language = Language();

    Memo1 = std::move(lines);
    TagCursors.TagCursor = 0;
    const std::string marker = ExtractTaggedText(kReportMarkerStart, kReportMarkerEnd);
    if (marker.empty()) {
        // Not a fusion report: the table, the text view and the header
        // fields stay as they were.
        platform_.MessageDialog(tav::text::Q(Id::NotAReport, language), tav::MsgKind::Error,
                                tav::kBtnOk);
        return;
    }
    const std::int32_t markerRows = ParseDecimal(marker).value_or(0);

    Pulpit->clear();
    EnterTableView(true);
    GridCells.SetRowCount(2);

    // The progress window when the marker gives a row number, the status
    // text otherwise. Only painting is let through while the rows are read.
    TPostep* postep = markerRows != 0 ? windows_.Postep : nullptr;
    if (postep != nullptr) {
        postep->ProgressBar->setValue(0);
        postep->ShowCentred();
    } else if (markerRows == 0) {
        SetStatusSimpleText(tav::text::Q(Id::ImportStatus, language));
    }
    platform_.ProcessMessages(false);

    int shownPercent = 0;
    const HtmlImportResult report = ImportHtmlReport(
        Memo1, TagCursors, InterfaceLanguage, [&](int rowsImported, std::int32_t rowNumber) {
            if (postep == nullptr) {
                return;
            }
            const int percent = ImportProgressPercent(rowsImported, rowNumber);
            if (percent != shownPercent) {
                shownPercent = percent;
                postep->ProgressBar->setValue(percent);
                platform_.ProcessMessages(false);
            }
        });

    DocumentLanguage = report.DocumentLanguage;
    SetGridHeaders();
    ComboBox1->setEditText(tav::FromCp1250(report.CompanyName));
    SetStatusPanelText(1, tav::FromCp1250(report.TypeLine));
    Edit3->setText(tav::FromCp1250(report.DownloadTime));
    PeriodFrom = report.PeriodFrom;
    PeriodTo = report.PeriodTo;
    Edit2->setText(tav::FromCp1250(PeriodFrom + " " + PeriodTo));
    // n rows give the row count n + 1; no row leaves row 1 empty.
    LoadRowsIntoGrid(report.Rows, GridCells);

    if (postep != nullptr) {
        postep->close();
    } else if (markerRows == 0) {
        SetStatusSimpleText(QString());
    }

    SetCaption(path);
    NoteReportFile(path);
    DataModified = false;
    LeaveTableEditMode();
    FitGridColumns();
}

void TForm1::OpenTextFile(const QString& path, const std::vector<std::string>& lines) {
    EnterTextView(false);
    std::size_t size = 0;
    for (const std::string& line : lines) {
        size += line.size() + 1;
    }
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) {
            text += '\n';
        }
        text += lines[i];
    }
    Pulpit->setPlainText(tav::FromCp1250(text));
    SetCaption(path);
    NoteReportFile(path);
    DataModified = false;
}
