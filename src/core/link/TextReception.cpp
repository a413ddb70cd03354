/*
 * RunTextDownload sends the kind's frame under a DownloadWatch and waits the settle time;
 * ReceiveTextLines then polls the port, feeds each read to AssembleTextLines through a
 * line-counting wrapper of the caller's sink, and checks the meter's bounds after every cycle.
 */
#include "core/link/TextReception.h"

#include <algorithm>

#include "core/link/CommPort.h"
#include "core/link/DownloadWatch.h"
#include "core/platform/StopRequest.h"
#include "core/platform/Tick.h"

namespace tav::link {
namespace {

constexpr std::uint8_t kCR = 13;
constexpr std::uint8_t kLF = 10;
constexpr std::uint8_t kEndOfChunk = 26;

// The all-fusions report shows the characters 32 to 124; everything else,
// the bytes 128 to 255 included, becomes a blank.
char Filtered(std::uint8_t byte) {
    // Read as signed, bytes 128 to 255 become negative and fall below 32, while 125 to 127 exceed
    // 124.
    const auto value = static_cast<std::int8_t>(byte);
    return value < 32 || value > 124 ? ' ' : static_cast<char>(byte);
}

// The caller's sink, with the lines counted for the bound on lines.
class CountingSink final : public TextLineSink {
  public:
    explicit CountingSink(TextLineSink& sink) : sink_(sink) {}
    void AddLine(std::string_view line) override {
        // Counts each line handed on; lines dropped as empty never reach here.
        ++lines;
        sink_.AddLine(line);
    }
    std::int32_t lines = 0;

  private:
    TextLineSink& sink_;
};

}  // namespace

std::string_view TextDownloadTemplate(TextDownloadKind kind) {
    return kind == TextDownloadKind::AllFusions ? kAllRecordsTemplate : kMemoryTextTemplate;
}

bool AssembleTextLines(TextDownloadKind kind, const std::uint8_t* bytes, unsigned count,
                       std::string& lineAccumulator, TextLineSink& sink) {
    const bool allFusions = kind == TextDownloadKind::AllFusions;
    bool received = false;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte == kCR || byte == kLF) {
            // CR LF or repeated line ends would otherwise produce empty lines; they are dropped.
            if (!lineAccumulator.empty()) {
                sink.AddLine(lineAccumulator);
            }
            lineAccumulator.clear();
        } else if (!allFusions && byte == kEndOfChunk) {
            // Closes the line, even an empty one, and drops the rest of this
            // read; it does not count as a received byte.
            sink.AddLine(lineAccumulator);
            lineAccumulator.clear();
            break;
        } else {
            lineAccumulator.push_back(allFusions ? Filtered(byte) : static_cast<char>(byte));
        }
        // Every byte up to the break counts, line ends included, so a stream of bare CR LF still
        // restarts the silence timer.
        received = true;
    }
    return received;
}

TextReceptionEnd ReceiveTextLines(TCommPort& port, RxBuffer& rx, TextDownloadKind kind,
                                  std::string& lineAccumulator, TextLineSink& sink,
                                  const ReceptionLimits& limits) {
    const bool allFusions = kind == TextDownloadKind::AllFusions;
    // All fusions tests silence only when nothing is waiting (at least 600 ms); whole memory tests
    // it every cycle after the read (more than 10000 ms).
    const std::uint32_t limit = allFusions ? kAllFusionsSilenceMs : kWholeMemorySilenceMs;
    lineAccumulator.clear();
    ReceptionMeter meter(limits);
    CountingSink counting(sink);
    const auto bound = [&sink](Overrun what) {
        sink.BoundReached(what);
        return TextReceptionEnd::Overrun;
    };
    std::uint32_t silenceMark = GetTickCount();
    for (;;) {
        if (sink.Cancelled()) {
            return TextReceptionEnd::Cancelled;
        }
        if (StopSignal() != 0) {
            return TextReceptionEnd::Interrupted;
        }
        // Capped at the buffer size so ReadBuffer never writes past rx; the rest stays queued for
        // the next cycle.
        const unsigned n = std::min<unsigned>(port.BytesWaiting(), kRxBufferSize);
        if (n == 0) {
            const std::uint32_t silent = TicksSince(silenceMark);
            if (allFusions && silent >= limit) {
                return TextReceptionEnd::Silence;
            }
            sink.Waiting(silent, limit);
            // Nothing to read: give the processor away for a moment.
            CurrentClock().Sleep(kWaitSliceMs);
        } else {
            const unsigned got = port.ReadBuffer(rx.data(), n);
            // A read whose first byte is 26 counts nothing as received and does not restart the
            // silence timer.
            if (AssembleTextLines(kind, rx.data(), got, lineAccumulator, counting)) {
                silenceMark = GetTickCount();
            }
            // The meter sees every byte of the read, including those after a byte 26 that
            // AssembleTextLines dropped.
            Overrun what = meter.Take(rx.data(), got);
            if (what == Overrun::None) {
                // Lines are checked only when the bytes passed, so a read reaching both reports
                // the byte bound.
                what = meter.Lines(counting.lines);
            }
            if (what != Overrun::None) {
                return bound(what);
            }
        }
        if (meter.Elapsed() != Overrun::None) {
            return bound(Overrun::Duration);
        }
        // Reached also while bytes keep arriving if none of them counts as received, such as reads
        // starting with byte 26.
        if (!allFusions && TicksSince(silenceMark) > limit) {
            return TextReceptionEnd::Silence;
        }
    }
}

TextReceptionEnd RunTextDownload(TCommPort& port, RxBuffer& rx, TextDownloadKind kind,
                                 std::string& lineAccumulator, TextLineSink& sink,
                                 const ReceptionLimits& limits) {
    const Frame frame = MakeFrame(TextDownloadTemplate(kind));
    DownloadWatch watch(port,
                        kind == TextDownloadKind::WholeMemory ? link::DownloadKind::Memory
                                                              : link::DownloadKind::Text,
                        frame);
    SendCommandFrame(port, rx, frame);
    WaitMs(kSettleMs);
    const TextReceptionEnd end = ReceiveTextLines(port, rx, kind, lineAccumulator, sink, limits);
    // Silence is the normal end, so it maps to Complete.
    watch.Ended(end == TextReceptionEnd::Cancelled     ? link::DownloadEnd::Cancelled
                : end == TextReceptionEnd::Overrun     ? link::DownloadEnd::Overrun
                : end == TextReceptionEnd::Interrupted ? link::DownloadEnd::Interrupted
                                                       : link::DownloadEnd::Complete);
    return end;
}

}  // namespace tav::link
