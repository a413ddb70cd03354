// TCommPort: the program's only access to the serial line that leads to the
// welder. Fixed line settings (9600 baud, 8 data bits, no parity, one stop
// bit), blocking one-byte writes and bounded reads, the number of bytes
// waiting, and close. Every failure of a system call throws ECommError with
// the failure point and errno; the port itself never shows a message.
#pragma once

#include <cstdint>
#include <string>

#include <termios.h>

// The failure points of the port. The numbers are part of what the user
// sees (a port error message ends with "(code 8, errno 2)"), so they stay.
enum class CommFailure {
    RenameWhileOpen = 6,  // SetPortName while open
    NotOpen = 7,          // a transfer on a closed port
    Open = 8,             // open failed
    Write = 9,            // write failed
    Read = 10,            // read failed or the line hung up
    Close = 11,           // close failed
    ReadSettings = 14,    // reading the line settings
    ApplySettings = 15,   // applying the line settings
    EmptyQueues = 16,     // emptying the queues
    TimeOuts = 17,        // setting the time-outs (never raised on Linux)
    BytesWaiting = 18,    // asking for the bytes waiting
};

// The failure point and the system's reason. A plain value type, thrown by
// value (it deliberately has no base class: callers catch it by name).
struct ECommError {
    std::uint8_t Code = 0;        // the CommFailure number, as messages show it
    std::uint32_t LastError = 0;  // errno at the moment of the failure

    CommFailure Failure() const { return static_cast<CommFailure>(Code); }
};

class TCommPort {
  public:
    TCommPort();
    // Closes an open port. A close failure cannot be thrown from here
    // (destructors must not throw); it is dropped.
    ~TCommPort();
    TCommPort(const TCommPort&) = delete;
    TCommPort& operator=(const TCommPort&) = delete;

    // Throws RenameWhileOpen when the port is open (the name is kept).
    void SetPortName(const std::string& name);
    const std::string& GetPortName() const { return PortName; }

    // Does nothing when already open. Resolves the name (see PortNames.h),
    // opens the device with exclusive access and sets 9600 8N1 raw.
    // Throws Open, ReadSettings, ApplySettings or EmptyQueues; the port is
    // then closed.
    void Open();
    bool IsOpen() const { return Opened; }
    // Does nothing when closed; throws Close when close() fails. The system
    // releases the descriptor even then, so the port counts as closed.
    void Close();

    // One write() of one byte; throws NotOpen or Write. A byte the line does
    // not take within 251 ms is dropped without an error, like a write
    // time-out.
    void WriteByte(std::uint8_t byte);
    // `count` one-byte writes, then Flush; throws NotOpen (also for count 0) or
    // Write.
    void WriteBuffer(const std::uint8_t* data, unsigned count);
    // Reads up to `max` bytes; returns as soon as 15 ms pass between two
    // bytes, at the latest after 1 ms per byte + 250 ms. When fewer than
    // `max` bytes arrived, a zero byte is stored at buffer[count].
    // Throws NotOpen, or Read (also when the far side hung up).
    unsigned ReadBuffer(std::uint8_t* buffer, unsigned max);
    // One byte within 251 ms: true and the byte, or false when none came.
    // Throws NotOpen or Read.
    bool ReadByte(std::uint8_t& byte);
    // Bytes in the input queue; throws NotOpen or BytesWaiting.
    unsigned BytesWaiting();
    // Waits until the output queue is sent; throws NotOpen.
    bool Flush();

    // While set, every byte read is appended to `tap`, and every byte written
    // empties it: it holds what the welder sent since the last frame (the
    // archive keeps a download's bytes this way).
    void SetReceiveTap(std::string* tap) { ReceiveTap = tap; }

  private:
    bool Opened = false;
    std::string PortName = "COM5";
    termios Dcb{};
    int Handle = -1;
    std::string* ReceiveTap = nullptr;
};
