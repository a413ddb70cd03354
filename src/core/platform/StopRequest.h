// A request to stop the program, made by a signal (SIGINT from the terminal,
// SIGTERM from a session that logs out or a service manager). The signal
// handlers of the command-line tool and the window note the signal here,
// which is safe inside a handler; every receive loop of the welder link
// looks at it once per cycle and ends its reception at once, so what was
// received is kept (stored as an interrupted download) and the program can
// end cleanly.
#pragma once

namespace tav {

// Notes `signal` as the reason to stop. Safe to call from a signal handler.
// A second request keeps the first signal.
void RequestStop(int signal) noexcept;

// The signal that asked the program to stop, 0 while none did.
int StopSignal() noexcept;

// Forgets a request (tests; the program never takes one back).
void ClearStopRequest() noexcept;

// "SIGINT", "SIGTERM" or "signal N".
const char* SignalName(int signal) noexcept;

}  // namespace tav
