/*
 * Turns the program's bytes into command frames, frames into replies and replies into timed
 * delivery steps, all without I/O. FrameAssembler cuts the byte stream into 26-byte frames, and
 * CommandOf names the command each frame carries. Welder::Answer applies the answerAs and rawReply
 * faults around AnswerCommand, which builds the reply lines from the record store and may erase
 * it. PlanDelivery then interleaves the delivery faults (garbage, stall, overlong line, hang-up,
 * runaway, endless line) with the reply's pieces, drawing random bytes from the caller's
 * generator.
 */
#include "sim/Welder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace tav::sim {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::size_t kFrameText = 24;
// 24 characters of text plus CR LF.
constexpr std::size_t kFrameSize = 26;
// Bytes kept while waiting for a line end; more than this without one is
// garbage of which only the tail can still become a frame.
constexpr std::size_t kPendingLimit = 4096;
// The block a line that never ends is written in.
constexpr std::size_t kEndlessBlock = 4096;

// Appends CR LF to every line; all pieces of the table and memory-dump answers get theirs here.
std::vector<std::string> WithLineEnds(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        line += kCrLf;
    }
    return lines;
}

}  // namespace

// "TZERASE" is tested first because its third character is not among the single-letter commands.
// "TZCXXXX..." yields "TZC", while "TZQ..." or a frame shorter than 3 bytes yields empty.
std::string CommandOf(std::string_view frame) {
    if (frame.starts_with("TZERASE")) {
        return "TZERASE";
    }
    if (frame.size() >= 3 && frame.starts_with("TZ")) {
        const char c = frame[2];
        if (c == 'A' || c == 'B' || c == 'F' || c == 'C' || c == 'D' || c == 'K') {
            return std::string(frame.substr(0, 3));
        }
    }
    return {};
}

Welder::Welder(RecordStore store, Language language)
    : store_(std::move(store)), language_(language) {}

// A set stamp wins; otherwise the local time, for example in the form 2024.01.31 14:05, is read
// anew on each call.
std::string Welder::DownloadTime() const {
    if (!stamp_.empty()) {
        return stamp_;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y.%m.%d %H:%M", &local);
    return buf;
}

// A silent welder returns an empty reply before doing anything, so even an erase is not carried
// out.
Reply Welder::Answer(std::string_view frame, const Faults& faults) {
    if (faults.silent) {
        return {};
    }
    const std::string command = CommandOf(frame);
    std::string effective(frame.substr(0, std::min(frame.size(), kFrameText)));
    std::string effectiveCommand = command;
    // The mapped command replaces the frame's own command and the rest of the frame is kept. With
    // "TZD" answered as "TZC", the dates follow "TZC". The result is padded with 'X' to 24
    // characters.
    if (const auto it = faults.answerAs.find(command); it != faults.answerAs.end()) {
        effectiveCommand = CommandOf(it->second);
        effective = it->second + effective.substr(std::min(effective.size(), command.size()));
        effective.resize(std::max(effective.size(), kFrameText), 'X');
    }
    Reply reply = AnswerCommand(effectiveCommand, effective, faults);
    // Looked up by the command actually received, and applied after that command was carried out.
    // The reply keeps its bulk flag and runaway lines, so delivery faults still apply to the raw
    // bytes.
    if (const auto it = faults.rawReply.find(command); it != faults.rawReply.end()) {
        reply.pieces = {it->second};
    }
    return reply;
}

Reply Welder::AnswerCommand(const std::string& command, std::string_view frame,
                            const Faults& faults) {
    Reply reply;
    if (command == "TZA") {
        reply.pieces = {"ZGRZ\r\n"};
    } else if (command == "TZB") {
        if (!faults.noTypeLine) {
            reply.pieces = {ShortTypeLine(language_) + std::string(kCrLf)};
        }
    } else if (command == "TZF") {
        // Clamped to 0..9999 so the reply always has 4 digits: 3 records with a delta of -5 gives
        // "0000", and 9998 with +5 gives "9999".
        const long long count = static_cast<long long>(store_.size()) + faults.countDelta;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d\r\n",
                      static_cast<int>(std::clamp(count, 0LL, 9999LL)));
        reply.pieces = {buf};
    } else if (command == "TZC") {
        reply.bulk = true;
        reply.pieces = WithLineEnds(TableAnswer(store_, language_, DownloadTime()));
        AddRunaway(reply, faults);
    } else if (command == "TZD") {
        reply.bulk = true;
        reply.pieces =
            WithLineEnds(TableAnswer(store_, language_, DownloadTime(), ParsePeriodFrame(frame)));
        AddRunaway(reply, faults);
    } else if (command == "TZK") {
        reply.bulk = true;
        reply.pieces = WithLineEnds(MemoryDump(store_, language_, DownloadTime()));
        // The closing byte is a piece of its own, one byte with no CR LF.
        reply.pieces.emplace_back(1, kEndOfDump);
    } else if (command == "TZERASE") {
        // The store is emptied before the acknowledgement is built, and even when a raw reply
        // replaces it.
        store_.clear();
        reply.pieces = {faults.lowerCaseErase ? "ok\r\n" : "OK\r\n"};
    }
    return reply;
}

// One line per stored record; PlanDelivery repeats them until runawayCount lines have gone out.
void Welder::AddRunaway(Reply& reply, const Faults& faults) const {
    if (faults.runawayRecords == 0 || store_.empty()) {
        return;
    }
    for (const FusionRecord& record : store_) {
        reply.runaway.push_back(RecordLine(record) + std::string(kCrLf));
    }
    reply.runawayCount = faults.runawayRecords;
}

// Keeps pending_ across calls. At each LF, the last 26 bytes become a frame when there are at
// least 26 and CR comes just before the LF; otherwise everything since the previous LF is dropped.
// "xxTZA...\r\n", 28 bytes, yields its last 26.
std::vector<std::string> FrameAssembler::Feed(std::string_view bytes) {
    std::vector<std::string> frames;
    for (const char b : bytes) {
        pending_ += b;
        if (b == '\n') {
            if (pending_.size() >= kFrameSize && pending_[pending_.size() - 2] == '\r') {
                frames.push_back(pending_.substr(pending_.size() - kFrameSize));
            }
            pending_.clear();
        } else if (pending_.size() > kPendingLimit) {
            // Keeps the last 25 bytes, enough for an LF arriving next to complete a frame.
            pending_.erase(0, pending_.size() - (kFrameSize - 1));
        }
    }
    return frames;
}

std::string GarbageBytes(std::size_t count, std::mt19937& rng) {
    // Control bytes and the upper half: never a letter, digit or punctuation
    // the program looks for, and never a line end or the dump's byte 26.
    static constexpr std::string_view kControl =
        "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0B\x0C\x0E\x0F\x10\x11\x12\x13\x14\x15\x16"
        "\x17\x18\x19\x1B\x1C\x1D\x1E\x1F\x7F";
    std::string out;
    out.reserve(count);
    // A pick below the table's size takes that table byte; every other pick maps to 0x80 upward,
    // 128 values reaching 0xFF.
    const std::uint32_t choices = static_cast<std::uint32_t>(kControl.size()) + 128;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t pick = rng() % choices;
        out += pick < kControl.size() ? kControl[pick]
                                      : static_cast<char>(0x80 + (pick - kControl.size()));
    }
    return out;
}

std::vector<DeliveryStep> PlanDelivery(const Reply& reply, const Faults& faults,
                                       std::mt19937& rng) {
    std::vector<DeliveryStep> steps;
    // An empty reply (silent, an unknown command, a missing type line) sends nothing at all, not
    // even the garbage prefix.
    if (reply.pieces.empty()) {
        return steps;
    }
    auto write = [&](std::string bytes, std::uint64_t times = 1) {
        if (times > 0 && !bytes.empty()) {
            steps.push_back({DeliveryStep::Kind::Write, std::move(bytes), times, 0});
        }
    };
    // Sent in whole 4096-byte blocks plus a remainder: 10000 bytes are 2 blocks and 1808 bytes.
    // None of the reply's own pieces follow.
    if (reply.bulk && faults.endlessLineBytes > 0) {
        // Text that is none of the welder's lines, without an end.
        std::string block;
        while (block.size() < kEndlessBlock) {
            block += "0123456789ABCDEF";
        }
        write(block, faults.endlessLineBytes / block.size());
        write(block.substr(0, faults.endlessLineBytes % block.size()));
        return steps;
    }
    const std::size_t n = reply.pieces.size();
    // Runs one step beyond the last piece, so a fault at k equal to the number of pieces acts
    // after the whole answer. Within a pass: runaway, hang-up, stall, overlong line, garbage line,
    // then the piece.
    for (std::size_t sent = 0; sent <= n; ++sent) {
        const auto k = static_cast<int>(sent);
        // Placed just before the closing piece. With 2 records and 5 runaway lines, both lines go
        // out twice, then the first line once more.
        if (reply.bulk && sent + 1 == n && reply.runawayCount > 0 && !reply.runaway.empty()) {
            // The memory's records over and over, then the closing line.
            std::string all;
            for (const std::string& line : reply.runaway) {
                all += line;
            }
            write(all, reply.runawayCount / reply.runaway.size());
            std::string rest;
            for (std::size_t i = 0; i < reply.runawayCount % reply.runaway.size(); ++i) {
                rest += reply.runaway[i];
            }
            write(rest);
        }
        if (reply.bulk) {
            // Returns at once, so nothing planned after the hang-up is sent.
            if (faults.hangUpAfterLine == k) {
                steps.push_back({DeliveryStep::Kind::HangUp, {}, 1, 0});
                return steps;
            }
            if (faults.stallAfterLine == k && sent < n && faults.stallMs > 0) {
                steps.push_back({DeliveryStep::Kind::Pause, {}, 1, faults.stallMs});
            }
            if (faults.overlongAfterLine == k) {
                write(std::string(faults.overlongLength, '#') + std::string(kCrLf));
            }
            // Only between two pieces, never before the first or after the last.
            if (faults.garbageLineLength > 0 && sent > 0 && sent < n) {
                write(GarbageBytes(faults.garbageLineLength, rng) + std::string(kCrLf));
            }
        }
        if (sent < n) {
            std::string piece = reply.pieces[sent];
            if (sent == 0 && faults.garbagePrefix > 0) {
                piece.insert(0, GarbageBytes(faults.garbagePrefix, rng));
            }
            write(std::move(piece));
        }
    }
    return steps;
}

}  // namespace tav::sim
