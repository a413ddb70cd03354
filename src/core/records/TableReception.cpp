/*
 * Turns received bytes into lines and runs the table receive loop. TableLineAssembler stores bytes
 * in the shared receive buffer and returns a view at each LF. Each loop cycle reads one byte,
 * passes any completed line to the sink, and checks the record and byte bounds. It then checks
 * silence and elapsed time, pumps the sink, and asks about cancel and the stop signal, in that
 * order.
 */
#include "core/records/TableReception.h"

#include <cstring>

#include "core/link/CommPort.h"
#include "core/platform/StopRequest.h"
#include "core/platform/Tick.h"
#include "core/records/RecordTable.h"

namespace tav::records {

std::optional<std::string_view> TableLineAssembler::Take(std::uint8_t byte) {
    if (byte == 10) {
        const auto* start = reinterpret_cast<const char*>(rx_.data());
        // Bytes "AB", 0, "C" followed by LF give the line "AB".
        const void* zero = std::memchr(start, 0, position_);
        const std::size_t length =
            zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - start)
                            : position_;
        // The next line starts at index 0, overwriting the bytes the returned view points into, so
        // the view must be used before the next Take.
        position_ = 0;
        return std::string_view(start, length);
    }
    // CR is dropped, so CR LF and a lone LF end a line alike, while a lone CR ends nothing.
    if (byte != 13) {
        rx_[position_] = byte;
        // An overlong line wraps: its beginning is overwritten.
        position_ = position_ + 1 == rx_.size() ? 0 : position_ + 1;
    }
    return std::nullopt;
}

ReceptionEnd ReceiveTableLines(TCommPort& port, link::RxBuffer& rx, TableLineSink& sink,
                               const link::ReceptionLimits& limits) {
    TableLineAssembler assembler(rx);
    link::ReceptionMeter meter(limits);
    const auto bound = [&sink](link::Overrun what) {
        sink.BoundReached(what);
        return ReceptionEnd::Overrun;
    };
    for (;;) {
        std::uint8_t byte = 0;
        // Waits up to about 251 ms when nothing arrives.
        if (port.ReadByte(byte)) {
            if (const auto line = assembler.Take(byte)) {
                // The view is parsed before the next byte is taken, while it is still valid.
                const std::uint8_t result = sink.ParseRecordLine(*line);
                if (result == kLineEndOfData) {
                    return ReceptionEnd::EndOfData;
                }
                if (result == kLineNoData) {
                    return ReceptionEnd::NoData;
                }
                // Checked only after a parsed line; a sink returning -1 has no record bound.
                if (const auto what = meter.Records(sink.RecordsReceived());
                    what != link::Overrun::None) {
                    return bound(what);
                }
            }
            // Every byte counts, the line-ending LF included, even when no line was completed.
            if (const auto what = meter.Take(byte); what != link::Overrun::None) {
                return bound(what);
            }
        }
        // Checked in every cycle, with or without a byte, from the last recognised line, so a
        // stream of unrecognised lines still ends as silence.
        if (TicksSince(sink.LastLineTick()) > kTableSilenceMs) {
            return ReceptionEnd::Silence;
        }
        if (meter.Elapsed() != link::Overrun::None) {
            return bound(link::Overrun::Duration);
        }
        // Runs before each cancel check, so a cancel clicked during the pump is seen in the same
        // cycle.
        sink.Pump();
        if (sink.Cancelled()) {
            return ReceptionEnd::Cancelled;
        }
        if (StopSignal() != 0) {
            return ReceptionEnd::Interrupted;
        }
    }
}

}  // namespace tav::records
