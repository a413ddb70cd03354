// What one download from the welder is, as the link layer knows it when the
// download ends: its kind, how it ended, the frame, the port, the times, the
// welder's type line and announced count, and every byte received after the
// frame. The download routines fill it (DownloadWatch.h); whoever keeps
// downloads (the fusion archive) stores it as it stands.
#pragma once

#include <cstdint>
#include <string>

namespace tav::link {

enum class DownloadKind : std::uint8_t {
    Table,   // all records into the table ("TZC")
    Period,  // the records of a period into the table ("TZD")
    Text,    // all fusions as text ("TZC")
    Memory,  // the whole memory as text ("TZK")
    Erase,   // the erase of the welder's memory ("TZERASE"): its bytes are the
             // welder's reply, `announced` the record count it held, `end`
             // complete when erased, silent without a reply, interrupted when
             // refused
};

// How a download ended.
enum class DownloadEnd : std::uint8_t {
    Complete,       // end of data, the count as announced (text: lines came)
    CountMismatch,  // end of data, but more or fewer records than announced
    NoData,         // the welder said it has no (matching) fusions
    Silent,         // the welder fell silent before the end of data
    Cancelled,      // the user stopped it
    LinkLost,       // the port failed or the line hung up
    Interrupted,    // anything else that ended it early (a signal to stop among them)
    Overrun,        // the welder sent more than a download takes (core/link/ReceptionBounds.h)
};

// What the download routines know about one download.
struct DownloadFacts {
    DownloadKind kind = DownloadKind::Table;
    DownloadEnd end = DownloadEnd::Complete;
    std::string frame;      // the frame sent (26 bytes)
    std::string port;       // "COM3" or a path
    std::string device;     // the device behind the port name
    std::string startedAt;  // UTC, "2026-12-12T22:50:01.123Z"
    std::string endedAt;
    std::string typeLine;                // the welder's answer to the type frame
    std::int32_t announced = -1;         // record count the welder announced, -1 unknown
    std::int32_t received = 0;           // records (table) or lines (text) received
    std::uint8_t interfaceLanguage = 1;  // 0 Polish, 1 English (report fallback)
    std::string programVersion;
    std::string bytes;  // everything received after the frame
};

}  // namespace tav::link
