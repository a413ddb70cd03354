/*
 * Runs one table download end to end. A DownloadWatch is opened first, the header flags are reset,
 * the grid is emptied, and the command frame is sent. After the settle wait the reception starts,
 * the optional callback and sink.ReceptionStarted run, and ReceiveTableLines reads through a
 * CountingSink wrapper. The reception end is then mapped to link::DownloadEnd for the watch.
 * CountingSink forwards every call and only changes RecordsReceived.
 */
#include "core/records/TableDownload.h"

#include "core/link/CommPort.h"
#include "core/link/DownloadWatch.h"
#include "core/platform/Tick.h"

namespace tav::records {
namespace {

// The caller's sink, with the records counted from the reception start for
// the bound on records.
class CountingSink final : public TableLineSink {
  public:
    // The base is taken after StartReception. A period download keeps its running RecordsParsed,
    // so the difference counts only this reception: a base of 40 and a count of 55 give 15.
    CountingSink(TableLineSink& sink, const RecordTableState& state)
        : sink_(sink), state_(state), base_(state.RecordsParsed) {}
    std::uint8_t ParseRecordLine(std::string_view line) override {
        return sink_.ParseRecordLine(line);
    }
    std::uint32_t LastLineTick() const override { return sink_.LastLineTick(); }
    void Pump() override { sink_.Pump(); }
    bool Cancelled() override { return sink_.Cancelled(); }
    // Always a count, never the default -1, so the bound on records applies to both kinds of
    // download.
    std::int32_t RecordsReceived() const override { return state_.RecordsParsed - base_; }
    void BoundReached(link::Overrun what) override { sink_.BoundReached(what); }

  private:
    TableLineSink& sink_;
    // Read on each call, so the count follows RecordsParsed as lines applied to this same state
    // raise it.
    const RecordTableState& state_;
    std::int32_t base_;
};

link::DownloadEnd EndOf(ReceptionEnd end) {
    switch (end) {
        case ReceptionEnd::EndOfData:
            return link::DownloadEnd::Complete;
        case ReceptionEnd::NoData:
            return link::DownloadEnd::NoData;
        case ReceptionEnd::Silence:
            return link::DownloadEnd::Silent;
        case ReceptionEnd::Cancelled:
            return link::DownloadEnd::Cancelled;
        case ReceptionEnd::Overrun:
            return link::DownloadEnd::Overrun;
        case ReceptionEnd::Interrupted:
            return link::DownloadEnd::Interrupted;
    }
    // Reached only for a value outside the enumerators.
    return link::DownloadEnd::Interrupted;
}

}  // namespace

void StartReception(RecordTableState& state, GridData& grid, TableDownloadKind kind) {
    // Row 0 holds the headings, so records start at row 1.
    state.NextRecordRow = 1;
    grid.Reset();
    state.PeriodFrom.clear();
    state.PeriodTo.clear();
    // Records sent before the first site line belong to no site, in the
    // period download too.
    state.CurrentSiteId.clear();
    // A period download keeps counting from the earlier total.
    if (kind == TableDownloadKind::AllRecords) {
        state.RecordsParsed = 0;
    }
    // Without this, silence would be measured from the last line of an earlier download.
    state.LastLineTick = GetTickCount();
}

ReceptionEnd RunTableDownload(TCommPort& port, link::RxBuffer& rx, const link::Frame& frame,
                              TableDownloadKind kind, RecordTableState& state, GridData& grid,
                              TableLineSink& sink, const std::function<void()>& atReceptionStart,
                              const link::ReceptionLimits& limits) {
    // Built before anything is sent, so the watch spans the whole exchange. An exception thrown by
    // a later port call leaves before watch.Ended is reached.
    link::DownloadWatch watch(
        port,
        kind == TableDownloadKind::Period ? link::DownloadKind::Period : link::DownloadKind::Table,
        frame);
    ResetHeaderFlags(state);
    // The table is already empty when the frame goes out.
    grid.Reset();
    link::SendCommandFrame(port, rx, frame);
    WaitMs(link::kSettleMs);

    // Placed after the settle wait, so the silence limit runs from the end of that wait.
    StartReception(state, grid, kind);
    if (atReceptionStart) {
        atReceptionStart();
    }
    sink.ReceptionStarted();
    // Made after StartReception, so its base is the count the reception starts from.
    CountingSink counting(sink, state);
    const ReceptionEnd end = ReceiveTableLines(port, rx, counting, limits);
    watch.Ended(EndOf(end));
    return end;
}

}  // namespace tav::records
