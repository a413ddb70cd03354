/*
 * TableLimits narrows the record limit to the announced count, and ReceptionMeter accumulates
 * total bytes and the current line's length, comparing each running total, and the record or line
 * counts the caller reports, against its limits.
 */
#include "core/link/ReceptionBounds.h"

#include <algorithm>

#include "core/platform/Tick.h"
#include "core/texts/Texts.h"

namespace tav::link {

ReceptionLimits TableLimits(std::int32_t announced) {
    ReceptionLimits limits;
    // A negative count (-1, not asked) keeps the default of 9999; 50 announced gives 150, and 9950
    // gives 9999.
    if (announced >= 0) {
        limits.records = std::min(announced + kRecordMargin, kWelderMaxRecords);
    }
    return limits;
}

ReceptionMeter::ReceptionMeter(const ReceptionLimits& limits)
    : limits_(limits), start_(GetTickCount()) {}

Overrun ReceptionMeter::Take(const std::uint8_t* bytes, std::size_t count) {
    bytes_ += count;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        // The line counter resets at CR, LF or byte 26 and is tested per byte, so a long line is
        // caught mid-read; the total byte bound is tested only after the whole read.
        line_ = b == 10 || b == 13 || b == 26 ? 0 : line_ + 1;
        if (line_ > limits_.lineBytes) {
            return Overrun::LineLength;
        }
    }
    return bytes_ > limits_.bytes ? Overrun::Bytes : Overrun::None;
}

Overrun ReceptionMeter::Records(std::int32_t received) const {
    return received > limits_.records ? Overrun::Records : Overrun::None;
}

Overrun ReceptionMeter::Lines(std::int32_t lines) const {
    return lines > limits_.lines ? Overrun::Lines : Overrun::None;
}

Overrun ReceptionMeter::Elapsed() const {
    return TicksSince(start_) > limits_.ms ? Overrun::Duration : Overrun::None;
}

std::string OverrunMessage(Overrun what, bool records, std::int32_t received,
                           std::uint8_t language) {
    using text::Id;
    // Bytes and None keep this default reason.
    Id reason = Id::OverrunBytes;
    switch (what) {
        case Overrun::Records:
            reason = Id::OverrunRecords;
            break;
        case Overrun::Lines:
            reason = Id::OverrunLines;
            break;
        case Overrun::LineLength:
            reason = Id::OverrunLineLength;
            break;
        case Overrun::Duration:
            reason = Id::OverrunDuration;
            break;
        case Overrun::Bytes:
        case Overrun::None:
            break;
    }
    return text::Filled(records ? Id::OverrunRecordsKept : Id::OverrunLinesKept, language,
                        text::For(reason, language), std::to_string(received));
}

}  // namespace tav::link
