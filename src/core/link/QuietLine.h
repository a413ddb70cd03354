// The wait for a quiet line after a download was cut short. When the user
// cancels a download (or the reception stops at one of its bounds) the
// welder goes on sending the rest of its answer, for minutes when it was
// the whole memory; a command sent meanwhile gets its reply lost among the
// old answer's lines, and its drain stops at its own limit long before the
// welder does. So the next command waits, before its frame, until nothing
// has arrived for a while. The exchanges themselves are unchanged.
#pragma once

#include <cstdint>
#include <functional>

#include "core/link/Exchange.h"

class TCommPort;

namespace tav::link {

// How long the line must stay without a byte to count as quiet: the drain
// limit of the exchanges, so a welder between two lines is not taken for
// one that has finished.
inline constexpr std::uint32_t kQuietLineMs = 600;

// The note that a download on this port was cut short and the line has not
// been found quiet since. DownloadWatch notes a cancelled, interrupted or
// overrun download; WaitForQuietLine clears it.
void NoteAnswerCut(const TCommPort& port);
bool AnswerMayGoOn(const TCommPort& port);
void ClearAnswerCut(const TCommPort& port);

// Reads and discards whatever arrives until nothing has arrived for
// `quietMs`. `waiting(elapsedMs)` is called about every 2 ms while it waits
// and returns false to give up. True when the line went quiet (the note is
// cleared then); false when given up. Port errors pass through.
bool WaitForQuietLine(TCommPort& port, RxBuffer& rx, std::uint32_t quietMs,
                      const std::function<bool(std::uint32_t elapsedMs)>& waiting);

}  // namespace tav::link
