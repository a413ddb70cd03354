// The receive loop of both table downloads, shared by the window and the
// command-line tool: one byte per read, bytes other than CR and LF stored in
// the 10000-byte line buffer (wrapping to its start when a line is longer),
// LF ends a line and hands it to the sink, and more than 1000 ms since the
// last recognised line counts as silence. The reception is bounded
// (core/link/ReceptionBounds.h): the records it takes, a line's length, its
// bytes and its time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/link/Exchange.h"
#include "core/link/ReceptionBounds.h"

class TCommPort;

namespace tav::records {

inline constexpr std::uint32_t kTableSilenceMs = 1000;

// Receives what the loop assembles.
class TableLineSink {
  public:
    virtual ~TableLineSink() = default;
    // One complete line: the bytes stored since the previous line end, cut at
    // a zero byte. Returns kLineGoOn, kLineEndOfData or kLineNoData.
    virtual std::uint8_t ParseRecordLine(std::string_view line) = 0;
    // The tick of the last recognised line; the silence limit runs from it.
    virtual std::uint32_t LastLineTick() const = 0;
    // Called between reads, so the caller can repaint and show progress
    // (cheaply: it is called for every byte).
    virtual void Pump() {}
    // Called by the shared download routine once the reception starts.
    virtual void ReceptionStarted() {}
    // Asked once per cycle, after Pump: true ends the reception at once
    // (the user cancelled). A caller without a cancel leaves it false.
    virtual bool Cancelled() { return false; }
    // The records received since the reception start, for the bound on
    // records; -1 when the sink does not count them (no such bound then).
    virtual std::int32_t RecordsReceived() const { return -1; }
    // A bound was reached; the reception ends with Overrun.
    virtual void BoundReached(link::Overrun what) { (void)what; }
};

// Overrun: a bound of the reception was reached (the sink heard which).
// Interrupted: a signal asked the program to stop (core/platform/StopRequest.h).
enum class ReceptionEnd { EndOfData, NoData, Silence, Cancelled, Overrun, Interrupted };

// The line assembly of the receive loop, without the port, over the receive
// buffer: bytes other than CR and LF are stored (an overlong line wraps to
// the buffer's start), and LF completes a line.
class TableLineAssembler {
  public:
    explicit TableLineAssembler(link::RxBuffer& rx) : rx_(rx) {}
    // Takes one received byte. At LF: the line stored since the previous
    // LF, cut at a zero byte (a view into the buffer, valid until the next
    // byte), and the next line starts at the buffer's start.
    std::optional<std::string_view> Take(std::uint8_t byte);

  private:
    link::RxBuffer& rx_;
    std::size_t position_ = 0;
};

// Runs from the reception start (write position 0) to the end of data, the
// no-data line, silence, a bound of `limits` or a signal to stop. Port errors (ECommError)
// pass through.
ReceptionEnd ReceiveTableLines(TCommPort& port, link::RxBuffer& rx, TableLineSink& sink,
                               const link::ReceptionLimits& limits = {});

}  // namespace tav::records
