// Telling a lost link from other port errors. A hang-up of the far side
// (read() returning 0, reported as EIO), EIO, ENXIO or ENODEV on a read, a
// write or the bytes-waiting query means the cable was pulled or the welder
// (or its USB converter) switched off: the line will not come back by
// itself, so the caller closes the port and tells the user to connect again.
#pragma once

#include <cerrno>

#include "core/link/CommPort.h"

namespace tav::link {

inline bool IsLinkLost(const ECommError& error) {
    const CommFailure failure = error.Failure();
    const bool transfer = failure == CommFailure::Write || failure == CommFailure::Read ||
                          failure == CommFailure::BytesWaiting;
    const bool gone =
        error.LastError == EIO || error.LastError == ENXIO || error.LastError == ENODEV;
    return transfer && gone;
}

}  // namespace tav::link
