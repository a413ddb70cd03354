// Every reception from the welder is bounded, so that a runaway or hostile
// device on the line can neither fill the memory nor hold a download open
// for ever. A welder that behaves never comes near a bound: its memory holds
// at most 9999 records (its count has four digits), its lines are short,
// and at 9600 baud even its whole memory arrives well within the hour. A
// download that reaches a bound ends at once; what was received is kept
// (shown, and stored in the archive with the end "overrun").
//
//   bound                        table downloads            text downloads
//   records                      the announced count + 100,  -
//                                never more than 9999
//   lines                        -                          200 000
//   bytes without a line end     65 536                     65 536
//   bytes in all                 8 MiB                      8 MiB
//   time                         60 minutes                 60 minutes
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tav::link {

// The most records a welder holds: its count is four decimal digits.
inline constexpr std::int32_t kWelderMaxRecords = 9999;
// Records a table download takes beyond the count the welder announced.
inline constexpr std::int32_t kRecordMargin = 100;
// Lines a text download takes.
inline constexpr std::int32_t kMaxTextLines = 200000;
// Bytes a line may hold before its line end (a welder line holds 79).
inline constexpr std::size_t kMaxLineBytes = 65536;
// Bytes one download takes in all.
inline constexpr std::size_t kMaxDownloadBytes = std::size_t{8} * 1024 * 1024;
// How long one download may last, in milliseconds of the tick counter.
inline constexpr std::uint32_t kMaxDownloadMs = 60U * 60U * 1000U;

// The bound a reception reached.
enum class Overrun : std::uint8_t {
    None,
    Records,     // more records than announced (and the margin), or than a welder holds
    Lines,       // more lines than a text download takes
    LineLength,  // a line without its end for longer than any welder line
    Bytes,       // more bytes than a download takes
    Duration,    // longer than a download may last
};

struct ReceptionLimits {
    std::int32_t records = kWelderMaxRecords;
    std::int32_t lines = kMaxTextLines;
    std::size_t lineBytes = kMaxLineBytes;
    std::size_t bytes = kMaxDownloadBytes;
    std::uint32_t ms = kMaxDownloadMs;
};

// The limits of a table download after the welder announced `announced`
// records (-1: not asked).
ReceptionLimits TableLimits(std::int32_t announced);

// Counts one reception against its limits; its time runs from construction
// on the tick counter.
class ReceptionMeter {
  public:
    explicit ReceptionMeter(const ReceptionLimits& limits);

    // Counts received bytes, in all and since the last line end (CR, LF or
    // byte 26); the bound the bytes reached, if any.
    Overrun Take(const std::uint8_t* bytes, std::size_t count);
    Overrun Take(std::uint8_t byte) { return Take(&byte, 1); }
    // The bound `received` records or `lines` lines reach, if any.
    Overrun Records(std::int32_t received) const;
    Overrun Lines(std::int32_t lines) const;
    // Overrun::Duration once the reception has lasted longer than it may.
    Overrun Elapsed() const;

  private:
    ReceptionLimits limits_;
    std::uint32_t start_;
    std::size_t bytes_ = 0;
    std::size_t line_ = 0;
};

// What the user is told of a download cut at a bound (UTF-8, in the
// interface language): what the welder sent and the records (table) or lines
// (text) received and kept.
std::string OverrunMessage(Overrun what, bool records, std::int32_t received,
                           std::uint8_t language);

}  // namespace tav::link
