// The record table on the main window: received lines, the table downloads
// and table editing.
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteArchive.h"
#include "core/link/DownloadWatch.h"
#include "core/link/Exchange.h"
#include "core/link/LinkLoss.h"
#include "core/platform/Tick.h"
#include "core/records/ColumnModel.h"
#include "core/records/TableDownload.h"
#include "core/records/TableReception.h"
#include "desktop/dialogs/Form10.h"
#include "desktop/dialogs/Form2.h"
#include "desktop/dialogs/Form9.h"
#include "desktop/dialogs/MonthCalendar.h"
#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtText.h"
#include "desktop/platform/QtTexts.h"
#include "desktop/table/GridModel.h"
#include "desktop/table/GridSelection.h"

using tav::text::Id;

namespace {

// How often the window is repainted and the progress brought up to date
// while lines arrive (milliseconds of the tick counter).
constexpr std::uint32_t kRepaintEveryMs = 100;

// Feeds the download's lines to the window and keeps the window painted
// with the progress shown, without letting user input in.
class WindowLineSink final : public tav::records::TableLineSink {
  public:
    // announced is the total shown in the progress; the period download passes -1 because it has
    // no total.
    WindowLineSink(TForm1& form, int announced) : form_(form), announced_(announced) {}

    // Records are counted from the reception start: the period download does
    // not reset RecordsParsed.
    void ReceptionStarted() override {
        // RecordsParsed is taken as a base here, so Received counts only this reception's records.
        base_ = form_.RecordsParsed;
        // -1 makes the next ShowProgress repaint even when no record has arrived yet.
        shown_ = -1;
        started_ = true;
    }
    bool Started() const { return started_; }
    // Records received since the reception start.
    int Received() const { return started_ ? form_.RecordsParsed - base_ : 0; }
    bool Cancelled() override { return form_.DownloadCancelled; }
    void BoundReached(tav::link::Overrun what) override { bound_ = what; }
    // The bound the download reached, if it did.
    tav::link::Overrun Bound() const { return bound_; }

    std::uint8_t ParseRecordLine(std::string_view line) override {
        return form_.ParseRecordLine(line);
    }
    std::uint32_t LastLineTick() const override { return form_.LastLineTick; }
    void Pump() override {
        // Repaints at most once every kRepaintEveryMs; lastPump_ starts at construction, so the
        // first repaint waits that long after the sink is made.
        if (tav::TicksSince(lastPump_) < kRepaintEveryMs) {
            return;
        }
        ShowProgress();
        // Input other than the wait window's Cancel is discarded while the
        // download runs (TForm1::LongCommand).
        form_.Platform().ProcessMessages(true);
        // The time is taken after the messages are processed, so the time spent processing them
        // does not count toward the next interval.
        lastPump_ = tav::GetTickCount();
    }

    void ShowProgress() {
        const int received = form_.RecordsParsed - base_;
        // Nothing is repainted while the count is the same as the one last shown.
        if (received == shown_) {
            return;
        }
        shown_ = received;
        // Without a wait window neither the progress nor the status bar text changes.
        if (TForm9* wait = form_.Others().Form9) {
            wait->SetProgress(shown_, announced_);
            form_.SetStatusSimpleText(wait->Label2->text());
        }
    }

  private:
    TForm1& form_;
    int announced_;
    int base_ = 0;
    int shown_ = -1;
    bool started_ = false;
    tav::link::Overrun bound_ = tav::link::Overrun::None;
    std::uint32_t lastPump_ = tav::GetTickCount();
};

// Closes the wait window and takes the progress off the status bar however
// the download ends, a port error included.
class WaitWindowGuard {
  public:
    explicit WaitWindowGuard(TForm1& form) : form_(form) {}
    // Close can run twice, once explicitly before a message box and once here; each call only
    // hides the window again and clears the status text again.
    ~WaitWindowGuard() { Close(); }
    WaitWindowGuard(const WaitWindowGuard&) = delete;
    WaitWindowGuard& operator=(const WaitWindowGuard&) = delete;

    void Close() {
        if (TForm9* wait = form_.Others().Form9) {
            wait->hide();
        }
        form_.SetStatusSimpleText(QString());
    }

  private:
    TForm1& form_;
};

}  // namespace

// ------------------------------------------------------------ received lines

std::uint8_t TForm1::ParseRecordLine(std::string_view line) {
    // Each effect that ApplyRecordLine sets is applied to its widget below; effects left unset
    // leave their widgets as they were.
    tav::records::LineEffects effects;
    const std::uint8_t result =
        tav::records::ApplyRecordLine(*this, GridCells, line, tav::GetTickCount(), effects);
    if (effects.typeLineStatus) {
        SetStatusPanelText(1, tav::FromCp1250(*effects.typeLineStatus));
    }
    if (effects.downloadTime) {
        Edit3->setText(tav::FromCp1250(*effects.downloadTime));
    }
    if (effects.periodDisplay) {
        Edit2->setText(tav::FromCp1250(*effects.periodDisplay));
    }
    // The toolbar save button and the menu item follow the same flag.
    if (effects.saveAvailable) {
        SetShown(SpeedButton3, *effects.saveAvailable);
        N23->setEnabled(*effects.saveAvailable);
    }
    return result;
}

void TForm1::ResetHeaderFlags() {
    tav::records::ResetHeaderFlags(*this);
}

void TForm1::CheckHeaderLines() {
    // The check gives both the Polish and the English text, and ShowMessageInLanguage picks one of
    // them.
    if (const auto warning = tav::records::CheckHeaderLines(*this)) {
        ShowMessageInLanguage(QString::fromStdString(warning->polish),
                              QString::fromStdString(warning->english), tav::MsgKind::Error);
    }
}

// ------------------------------------------------------------ downloads

void TForm1::ShowWaitWindow() {
    SetCaption(QString());
    // The flag is reset before each download, so a cancel from an earlier download does not stop
    // this one; WindowLineSink::Cancelled reads it.
    DownloadCancelled = false;
    if (windows_.Form9 != nullptr) {
        windows_.Form9->ShowPainted();
    }
    // Lets the wait window paint before the blocking download begins.
    platform_.ProcessMessages(true);
}

// The grid stays hidden until StartTableReception shows it at the start of reception, so a
// download that never starts receiving shows no table.
void TForm1::PrepareTableDownload() {
    SetDataIncomplete(false);
    LeaveTableEditMode();
    SetShown(Grid, false);
    SetShown(PasekObjasnieniaOceny, false);
    SetShown(ToolBar2, true);
    SetShown(Pulpit, false);
}

tav::records::ReceptionEnd TForm1::RunWindowTableDownload(const tav::link::Frame& frame,
                                                          bool allRecords, int announced,
                                                          tav::records::TableLineSink& sink) {
    PrepareTableDownload();
    const auto kind = allRecords ? tav::records::TableDownloadKind::AllRecords
                                 : tav::records::TableDownloadKind::Period;
    return tav::records::RunTableDownload(
        Port, RxBuffer, frame, kind, *this, GridCells, sink,
        [this, allRecords] {
            LineAccumulator.clear();
            StartTableReception(allRecords);
        },
        tav::link::TableLimits(announced));
}

std::optional<tav::records::ReceptionEnd> TForm1::RunStoppableTableDownload(
    const tav::link::Frame& frame, bool allRecords, int announced,
    tav::records::TableLineSink& sink) {
    // Only communication errors that mean a lost link become nullopt; any other ECommError goes on
    // to the caller.
    try {
        return RunWindowTableDownload(frame, allRecords, announced, sink);
    } catch (const ECommError& error) {
        if (!tav::link::IsLinkLost(error)) {
            throw;
        }
        return std::nullopt;
    }
}

void TForm1::EndIncompleteTableDownload(bool receptionStarted, bool linkLost) {
    // If reception had begun, the rows received so far are kept; otherwise the window goes to the
    // empty view.
    if (receptionStarted) {
        // What arrived stays, as a table that can be saved, printed and
        // previewed; it counts as changed, so it is not lost unasked.
        tav::records::FinishIncompleteTable(*this, GridCells);
        DataModified = true;
        EnterTableView(true);
        FitGridColumns();
        SetDataIncomplete(true);
    } else {
        EnterEmptyView();
    }
    if (linkLost) {
        // The link is dropped only after the view has been settled.
        LoseLink();
    }
}

void TForm1::StartTableReception(bool allRecords) {
    SetShown(Grid, true);
    SetShown(PasekObjasnieniaOceny, true);
    SetShown(SpeedButton15, true);
    Podgldraportuzgrzewania1->setEnabled(true);
    SetShown(SpeedButton16, true);
    // Copy, paste, find and replace stay disabled while rows are arriving.
    for (QAction* a : {Kopiuj1, Wklej1, Znajd1, Zastp1}) {
        a->setEnabled(false);
    }
    Zastp1->setVisible(true);
    Zastpnazwlokalizacji1->setEnabled(true);
    Trybrcznejedycjitabeli1->setEnabled(true);
    Usuzaz1->setEnabled(true);
    SetShown(SpeedButton21, true);
    SetShown(SpeedButton20, true);
    // Only the whole-memory download clears the period field; a period download keeps it, and the
    // reception may set it through periodDisplay.
    if (allRecords) {
        Edit2->clear();
    }
}

// Takes the same steps as the download's start callback, after a header-flag reset and
// StartReception on GridCells.
void TForm1::ResetTableReception(bool allRecords) {
    SetCaption(QString());
    PrepareTableDownload();
    const auto kind = allRecords ? tav::records::TableDownloadKind::AllRecords
                                 : tav::records::TableDownloadKind::Period;
    tav::records::ResetHeaderFlags(*this);
    tav::records::StartReception(*this, GridCells, kind);
    LineAccumulator.clear();
    StartTableReception(allRecords);
}

void TForm1::ShowTableDownloadEnd(bool ended, bool withRecords) {
    if (!ended) {
        // When the reception did not end properly, the row still being filled is removed.
        tav::records::DropOpenRow(GridCells);
    }
    DataModified = true;
    // The table view; the save button stays as the closing line left it.
    EnterTableView(withRecords || IsShown(SpeedButton3));
    FitGridColumns();
}

void TForm1::ShowRecordTable(const tav::records::GridData& cells, const QString& typeLine) {
    SetCaption(QString());
    LeaveTableEditMode();
    SetShown(Pulpit, false);
    SetShown(ToolBar2, true);
    Edit2->clear();
    Edit3->clear();
    // -1 leaves the table without a document language; WriteReportFile gives it one on the first
    // save.
    DocumentLanguage = -1;
    GridCells.Reset();
    GridCells.SetRowCount(cells.RowCount());
    // Row 0 holds the headings that SetGridHeaders writes; rows from 1 up are copied, e.g. a
    // source with RowCount 5 gives rows 1 to 4.
    for (int row = 1; row < cells.RowCount(); ++row) {
        for (int column = 0; column < tav::records::kColumnCount; ++column) {
            GridCells.SetCell(column, row, cells.Cell(column, row));
        }
    }
    SetGridHeaders();
    SetStatusPanelText(1, typeLine);
    SetShown(Grid, true);
    SetShown(PasekObjasnieniaOceny, true);
    DataModified = true;
    EnterTableView(true);
    FitGridColumns();
}

std::optional<int> TForm1::QueryRecordsToDownload() {
    if (!LetWelderFinishSending()) {
        return std::nullopt;
    }
    // 0 means the memory is empty and -1 means no answer; each gets its own message, and every
    // other value is returned as the count.
    const int count = tav::link::QueryRecordCount(Connected, Port, RxBuffer);
    if (count == 0) {
        tav::text::Show(*this, Id::NoDataInMemory, tav::MsgKind::Information);
        return std::nullopt;
    }
    if (count == -1) {
        tav::text::Show(*this, Id::WelderNotResponding, tav::MsgKind::Error);
        return std::nullopt;
    }
    return count;
}

void TForm1::SBPobierzCaloscClick() {
    if (!Connected) {
        return;
    }
    const std::optional<int> queried = QueryRecordsToDownload();
    if (!queried) {
        return;
    }
    const int count = *queried;
    // The user is asked about discarding the shown data only after the welder has reported records
    // to download.
    if (!MayReplaceShownData()) {
        return;
    }

    // LongCommand lasts until the function returns, so it also covers the messages shown after the
    // download.
    const LongCommand running(*this);
    ShowWaitWindow();
    {
        WaitWindowGuard wait(*this);
        WindowLineSink sink(*this, count);
        const auto end = RunStoppableTableDownload(
            tav::link::MakeFrame(tav::link::kAllRecordsTemplate), true, count, sink);
        // Shows the final count once more before the window closes.
        sink.ShowProgress();
        // nullopt means the link was lost (see RunStoppableTableDownload).
        if (!end) {
            // The wait window is closed before the view changes and a message box appears.
            wait.Close();
            EndIncompleteTableDownload(sink.Started(), true);
            tav::text::ShowCounts(*this, Id::LinkLostRecordsOf, tav::MsgKind::Error,
                                  sink.Received(), count);
            return;
        }
        if (*end == tav::records::ReceptionEnd::Overrun) {
            wait.Close();
            EndIncompleteTableDownload(sink.Started(), false);
            tav::text::ShowOverrun(*this, sink.Bound(), true, sink.Received());
            return;
        }
        if (*end == tav::records::ReceptionEnd::Interrupted) {
            // The program is ending (a signal): the rows stay as they came,
            // the archive has them, nothing is asked or shown.
            wait.Close();
            EndIncompleteTableDownload(sink.Started(), false);
            return;
        }
        if (*end == tav::records::ReceptionEnd::Cancelled) {
            wait.Close();
            EndIncompleteTableDownload(sink.Started(), false);
            tav::text::ShowCounts(*this, Id::CancelledRecordsOf, tav::MsgKind::Information,
                                  sink.Received(), count);
            return;
        }
        // Unlike Silence, NoData does not return: after the message it refreshes LastLineTick and
        // goes on to the count check below.
        if (*end == tav::records::ReceptionEnd::NoData) {
            tav::text::Show(*this, Id::NoFusionsInMemory, tav::MsgKind::Error);
            LastLineTick = tav::GetTickCount();
        } else if (*end == tav::records::ReceptionEnd::Silence) {
            tav::text::Show(*this, Id::WelderNotResponding, tav::MsgKind::Error);
            return;
        }
    }

    // For example, with 120 announced and 118 parsed, the mismatch message reads piece 1, then
    // 118, piece 2, 120, piece 3, and ShowTableDownloadEnd is not called.
    if (RecordsParsed == count) {
        CheckHeaderLines();
        ShowTableDownloadEnd(true, false);
    } else {
        // Pairs the Polish and the English text of one id.
        const auto piece = [](Id id) {
            return std::make_pair(tav::text::Pl(id), tav::text::En(id));
        };
        const auto [pl1, en1] = piece(Id::CountMismatch1);
        const auto [pl2, en2] = piece(Id::CountMismatch2);
        const auto [pl3, en3] = piece(Id::CountMismatch3);
        const QString parsed = QString::number(RecordsParsed);
        const QString announced = QString::number(count);
        ShowMessageInLanguage(pl1 + parsed + pl2 + announced + pl3,
                              en1 + parsed + en2 + announced + en3, tav::MsgKind::Error);
    }
}

void TForm1::SBPobierzOkresClick() {
    RunPeriodDownload();
}

// Returns true only when the download reached the table view; SBPobierzNoweClick depends on this
// before it marks new rows.
bool TForm1::RunPeriodDownload() {
    // The period's records are some of those the welder holds.
    const std::optional<int> held = QueryRecordsToDownload();
    if (!held) {
        return false;
    }

    if (windows_.Form2 != nullptr) {
        windows_.Form2->exec();
    }
    // An empty end of the period, or a link lost while the dialog was open, ends the command
    // without a download.
    if (PeriodFrom.empty() || PeriodTo.empty() || !Connected) {
        return false;
    }
    // A year below 1000 gives a date string too short for the frame.
    const auto frame = tav::link::MakePeriodFrame(PeriodFrom, PeriodTo);
    if (!frame) {
        tav::text::Show(*this, Id::InvalidDate, tav::MsgKind::Information);
        return false;
    }
    // The two dates are compared as strings, character by character.
    if (PeriodFrom > PeriodTo) {
        tav::text::Show(*this, Id::FromAfterTo, tav::MsgKind::Information);
        return false;
    }
    if (!MayReplaceShownData()) {
        return false;
    }

    const LongCommand running(*this);
    ShowWaitWindow();
    {
        WaitWindowGuard wait(*this);
        // -1 means the progress has no total to show.
        WindowLineSink sink(*this, -1);
        // The welder's total record count is passed as the bound, because a period cannot hold
        // more records than the memory holds.
        const auto end = RunStoppableTableDownload(*frame, false, *held, sink);
        sink.ShowProgress();
        if (!end) {
            wait.Close();
            EndIncompleteTableDownload(sink.Started(), true);
            tav::text::ShowCounts(*this, Id::LinkLostRecords, tav::MsgKind::Error, sink.Received());
            return false;
        }
        if (*end == tav::records::ReceptionEnd::Overrun) {
            wait.Close();
            EndIncompleteTableDownload(sink.Started(), false);
            tav::text::ShowOverrun(*this, sink.Bound(), true, sink.Received());
            return false;
        }
        if (*end == tav::records::ReceptionEnd::Interrupted) {
            // The program is ending (a signal): the rows stay as they came,
            // the archive has them, nothing is asked or shown.
            wait.Close();
            EndIncompleteTableDownload(sink.Started(), false);
            return false;
        }
        if (*end == tav::records::ReceptionEnd::Cancelled) {
            wait.Close();
            EndIncompleteTableDownload(sink.Started(), false);
            tav::text::ShowCounts(*this, Id::CancelledRecords, tav::MsgKind::Information,
                                  sink.Received());
            return false;
        }
        // The view is emptied, but ToolBar2 stays visible.
        if (*end == tav::records::ReceptionEnd::NoData) {
            tav::text::Show(*this, Id::NoFusionsInPeriod, tav::MsgKind::Error);
            // Nothing to show or report: no table, no table or report tools.
            EnterEmptyView();
            SetShown(ToolBar2, true);
            wait.Close();
            LastLineTick = tav::GetTickCount();
            return false;
        }
        // Unlike the whole-memory download, Silence here does not return: the header check and the
        // table view still follow.
        if (*end == tav::records::ReceptionEnd::Silence) {
            tav::text::Show(*this, Id::WelderNotResponding, tav::MsgKind::Error);
        }
    }
    CheckHeaderLines();
    ShowTableDownloadEnd(true, false);
    return true;
}

void TForm1::SBPobierzNoweClick() {
    if (!Connected) {
        return;
    }
    namespace archive = tav::archive;
    const std::uint8_t language = Language();
    // The type line selects which records in the archive are compared.
    const std::string typeLine = tav::link::NotedTypeLine(Port);
    // The archive is only read here; without one (storing off, none yet, or
    // a file that cannot be read) the new records start today, and with
    // storing off or an unreadable file none is marked.
    const std::optional<std::string> path = archive::DefaultArchivePath();
    std::unique_ptr<archive::SqliteArchive> known;
    // readable starts as whether a default path exists; any exception while reading the archive
    // clears it.
    bool readable = path.has_value();
    std::optional<std::string> newest;
    try {
        if (path) {
            known = archive::OpenToCompare(*path);
            newest = known ? archive::NewestFusionDate(*known, typeLine) : std::nullopt;
        }
    } catch (const std::exception&) {
        known.reset();
        readable = false;
    }
    const QDate today = QDate::currentDate();
    QDate from = today;
    if (newest) {
        const QDate date = QDate::fromString(QString::fromStdString(*newest), Qt::ISODate);
        // The archive's newest date is used only if it parses and is before today; a later or
        // invalid date leaves the start at today.
        if (date.isValid() && date < today) {
            from = date;
        }
    } else if (platform_.MessageDialog(tav::text::Q(Id::NewRecordsNoArchive, language),
                                       tav::MsgKind::Confirmation,
                                       tav::kBtnYes | tav::kBtnNo) == tav::Answer::Yes) {
        SBPobierzCaloscClick();
        return;
    }
    // The id taken before the download is the baseline that NewFusionRows compares against.
    std::int64_t before = 0;
    try {
        before = known ? archive::LatestDownloadId(*known) : 0;
    } catch (const std::exception&) {
        known.reset();
        readable = false;
    }
    // The date-range dialog shows the range; the user may change it.
    if (windows_.Form2 != nullptr) {
        windows_.Form2->CCalendar1->setSelectedDate(from);
        windows_.Form2->CCalendar1->setCurrentPage(from.year(), from.month());
        windows_.Form2->CCalendar2->setSelectedDate(today);
        windows_.Form2->CCalendar2->setCurrentPage(today.year(), today.month());
    }
    // When the archive could not be read, the download still runs, but no rows are marked.
    if (!RunPeriodDownload() || !readable) {
        return;
    }
    // The start the user confirmed (the reception replaces PeriodFrom by
    // the report's period line).
    const QDate confirmed =
        windows_.Form2 != nullptr ? windows_.Form2->CCalendar1->selectedDate() : from;
    try {
        if (!known) {
            // The download just stored made the archive.
            known = archive::OpenToCompare(*path);
        }
        // If there is still no archive, the table is left unmarked.
        if (!known) {
            return;
        }
        const std::vector<bool> fresh = archive::NewFusionRows(
            *known, typeLine, GridCells, before, confirmed.toString(Qt::ISODate).toStdString());
        // Starred in the row header, counted in the status bar's totals.
        GridModel->SetNewRows(fresh, tav::text::Q(Id::NewFusionMark, language));
    } catch (const std::exception&) {
        // The table stays as downloaded, without marks.
    }
}

// ------------------------------------------------------------ editing

void TForm1::w1Click() {
    // The same call switches editing on and off.
    if (!TableEditMode) {
        GridModel->SetEditable(true);
        Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        // The editor follows the current cell while editing is on.
        Grid->setEditTriggers(Grid->editTriggers() | QAbstractItemView::CurrentChanged);
        TableEditMode = true;
        SpeedButton21->setChecked(true);
        w1->setChecked(true);
        Grid->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        ShowEditMode();
    } else {
        LeaveTableEditMode();
    }
}

// A double click turns editing on and marks the data as changed before any cell is edited.
void TForm1::GridDblClick() {
    if (!TableEditMode) {
        w1Click();
        DataModified = true;
    }
}

// Any key press in the grid offers saving through both the button and the menu item.
void TForm1::GridKeyPress() {
    SetShown(SpeedButton3, true);
    N23->setEnabled(true);
    DataModified = true;
}

void TForm1::GridSetEditText() {
    DataModified = true;
}

void TForm1::Usuzaznaczonezgrzewy1Click() {
    DataModified = true;
    // The data counts as changed even when nothing is deleted; with 2 rows or fewer (headings plus
    // at most one row) nothing is deleted.
    if (GridCells.RowCount() <= 2) {
        return;
    }
    // The question names how many rows go, and No is its default: a
    // deletion cannot be undone.
    const tav::GridSelectionRect selection = tav::CurrentGridSelection(*Grid);
    // The bottom is clamped to the last row for the count shown; e.g. top 3, bottom 10 and
    // RowCount 8 give min(10, 7) - 3 + 1 = 5 rows.
    const int rows = std::min(selection.bottom, GridCells.RowCount() - 1) - selection.top + 1;
    const std::uint8_t language = Language();
    const tav::Answer answer = platform_.MessageDialog(
        tav::text::Q(Id::RemoveSelectedQuestion, language) + QStringLiteral("\n\n") +
            tav::text::Q(Id::RowsToDelete, language).arg(rows),
        tav::MsgKind::Confirmation, tav::kBtnYes | tav::kBtnNo | tav::kBtnDefaultNo);
    if (answer != tav::Answer::Yes) {
        return;
    }
    GridCells.DeleteRows(selection.top, selection.bottom);
    // The rows that moved up into the deleted rows' place were not chosen.
    Grid->clearSelection();
}

void TForm1::SpeedButton16Click() {
    if (windows_.Form10 != nullptr) {
        windows_.Form10->exec();
    }
    // The data counts as changed however the dialog was closed.
    DataModified = true;
}
