#include "core/records/TableDownload.h"

#include "core/link/CommPort.h"
#include "core/link/DownloadWatch.h"
#include "core/platform/Tick.h"

namespace tav::records {

void StartReception(RecordTableState& state, GridData& grid, TableDownloadKind kind) {
    state.NextRecordRow = 1;
    grid.Reset();
    state.PeriodFrom.clear();
    state.PeriodTo.clear();
    // Records sent before the first site line belong to no site, in the
    // period download too.
    state.CurrentSiteId.clear();
    if (kind == TableDownloadKind::AllRecords) {
        state.RecordsParsed = 0;
    }
    state.LastLineTick = GetTickCount();
}

ReceptionEnd RunTableDownload(TCommPort& port, link::RxBuffer& rx, const link::Frame& frame,
                              TableDownloadKind kind, RecordTableState& state, GridData& grid,
                              TableLineSink& sink, const std::function<void()>& atReceptionStart) {
    link::DownloadWatch watch(
        port,
        kind == TableDownloadKind::Period ? link::DownloadKind::Period : link::DownloadKind::Table,
        frame);
    ResetHeaderFlags(state);
    grid.Reset();
    link::SendCommandFrame(port, rx, frame);
    WaitMs(link::kSettleMs);

    StartReception(state, grid, kind);
    if (atReceptionStart) {
        atReceptionStart();
    }
    sink.ReceptionStarted();
    const ReceptionEnd end = ReceiveTableLines(port, rx, sink);
    watch.Ended(end == ReceptionEnd::EndOfData   ? link::DownloadEnd::Complete
                : end == ReceptionEnd::NoData    ? link::DownloadEnd::NoData
                : end == ReceptionEnd::Silence   ? link::DownloadEnd::Silent
                : end == ReceptionEnd::Cancelled ? link::DownloadEnd::Cancelled
                                                 : link::DownloadEnd::Interrupted);
    return end;
}

}  // namespace tav::records
