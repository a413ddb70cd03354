/*
 * Runs the simulated welder on a pseudo-terminal in a background thread. Run polls an eventfd and
 * the master side, cuts what the program writes into frames, and records each one in frames_.
 * Unless the talker fault is on, it answers each frame through HandleFrame, which takes a Reply
 * from the Welder and carries out the planned steps with Write, Sleep and DoHangUp. The setters
 * change faults_, pacing_ and the welder under mu_, and Wake pokes the eventfd so a waiting poll
 * returns at once. Stop and HangUp raise atomic flags that every write and sleep checks, so an
 * answer in progress is cut short; Publish and HangUp do nothing before Start.
 */
#include "sim/Server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/platform/Tick.h"

namespace tav::sim {
namespace {

// Bytes written at once when paced: about 8 ms of the line, so the thread
// sleeps between writes and the average rate stays exact.
constexpr std::size_t kPacedBurst = 8;
// Longest sleep before looking again whether to stop.
constexpr std::uint32_t kSliceMs = 10;
// A paced writer that fell this far behind (the program not reading) starts
// its reckoning afresh instead of catching up at full speed.
constexpr std::uint32_t kPaceSlackMs = 100;

// Reads SystemClock, so every wait, pause and pacing sum in this file follows real time.
std::uint32_t Now() {
    return SystemClock().Now();
}

}  // namespace

WelderServer::WelderServer(RecordStore store, Language language)
    : welder_(std::move(store), language) {}

WelderServer::~WelderServer() {
    Stop();
}

// A second Start while the thread runs returns at once. The pty, eventfd and probe are all made
// before the thread, which uses them from its first pass.
void WelderServer::Start() {
    if (thread_.joinable()) {
        return;
    }
    pty_ = std::make_unique<PtyPair>();
    slavePath_ = pty_->SlavePath();
    // Non-blocking, so Run's read that empties the counter never waits when Wake has not written.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // A second descriptor on the slave side, used only by DoHangUp to ask how many written bytes
    // the program has not read yet.
    slaveProbe_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Reset before the thread starts, so a hang-up from an earlier run does not carry over.
    stop_ = false;
    hangUpRequested_ = false;
    hungUp_ = false;
    thread_ = std::thread([this] { Run(); });
}

// stop_ and Wake make the poll return at once rather than after up to 200 ms. The join comes
// before pty_.reset() because the thread reads pty_ until it ends.
void WelderServer::Stop() {
    if (thread_.joinable()) {
        stop_ = true;
        Wake();
        thread_.join();
    }
    pty_.reset();
    slavePath_.clear();
    if (slaveProbe_ >= 0) {
        close(slaveProbe_);
        slaveProbe_ = -1;
    }
    if (wakeFd_ >= 0) {
        close(wakeFd_);
        wakeFd_ = -1;
    }
}

bool WelderServer::Running() const {
    return thread_.joinable();
}

bool WelderServer::Publish(const std::string& linkPath) {
    return pty_ != nullptr && pty_->Publish(linkPath);
}

std::string WelderServer::SlavePath() const {
    return slavePath_;
}

Faults WelderServer::GetFaults() const {
    std::lock_guard lock(mu_);
    return faults_;
}

// The Wake lets Run see a new talker setting now rather than at the end of its 200 ms poll.
void WelderServer::SetFaults(const Faults& faults) {
    {
        std::lock_guard lock(mu_);
        faults_ = faults;
    }
    Wake();
}

void WelderServer::ClearFaults() {
    SetFaults(Faults{});
}

void WelderServer::SetSilent(bool on) {
    std::lock_guard lock(mu_);
    faults_.silent = on;
}

void WelderServer::SetNoTypeLine(bool on) {
    std::lock_guard lock(mu_);
    faults_.noTypeLine = on;
}

void WelderServer::SetCountDelta(int delta) {
    std::lock_guard lock(mu_);
    faults_.countDelta = delta;
}

void WelderServer::SetRawReply(const std::string& command, const std::string& bytes) {
    std::lock_guard lock(mu_);
    faults_.rawReply[command] = bytes;
}

void WelderServer::SetAnswerAs(const std::string& command, const std::string& other) {
    std::lock_guard lock(mu_);
    faults_.answerAs[command] = other;
}

void WelderServer::SetLowerCaseErase(bool on) {
    std::lock_guard lock(mu_);
    faults_.lowerCaseErase = on;
}

void WelderServer::SetStall(int afterLine, std::uint32_t ms) {
    std::lock_guard lock(mu_);
    faults_.stallAfterLine = afterLine;
    faults_.stallMs = ms;
}

void WelderServer::SetHangUpAfterLine(int afterLine) {
    std::lock_guard lock(mu_);
    faults_.hangUpAfterLine = afterLine;
}

void WelderServer::SetOverlongLine(int afterLine, std::size_t length) {
    std::lock_guard lock(mu_);
    faults_.overlongAfterLine = afterLine;
    faults_.overlongLength = length;
}

void WelderServer::SetGarbage(std::size_t prefixBytes, std::size_t lineBytes) {
    std::lock_guard lock(mu_);
    faults_.garbagePrefix = prefixBytes;
    faults_.garbageLineLength = lineBytes;
}

// The Wake ends the 200 ms poll, so chatter starts or stops at once instead of on the next frame.
void WelderServer::SetTalker(bool on) {
    {
        std::lock_guard lock(mu_);
        faults_.talker = on;
    }
    Wake();
}

void WelderServer::SetPacing(bool on) {
    std::lock_guard lock(mu_);
    pacing_ = on;
}

// Sets the request and waits until the thread has closed the master. An answer in progress sees
// Interrupted(), returns, and Run's next pass calls DoHangUp(false), which sets hungUp_ and
// notifies cv_.
void WelderServer::HangUp() {
    if (!thread_.joinable()) {
        return;
    }
    hangUpRequested_ = true;
    Wake();
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return hungUp_.load(); });
}

bool WelderServer::HungUp() const {
    return hungUp_;
}

RecordStore WelderServer::Records() const {
    std::lock_guard lock(mu_);
    return welder_.Records();
}

void WelderServer::SetRecords(RecordStore store) {
    std::lock_guard lock(mu_);
    welder_.SetRecords(std::move(store));
}

void WelderServer::SetLanguage(Language language) {
    std::lock_guard lock(mu_);
    welder_.SetLanguage(language);
}

void WelderServer::SetDownloadTime(const std::string& stamp) {
    std::lock_guard lock(mu_);
    welder_.SetDownloadTime(stamp);
}

std::vector<std::string> WelderServer::Frames() const {
    std::lock_guard lock(mu_);
    return frames_;
}

// Takes the cleared frames out of handled_ as well: with 5 frames and 4 handled, both drop to 0.
// The min keeps the unsigned subtraction from wrapping.
void WelderServer::ClearFrames() {
    std::lock_guard lock(mu_);
    handled_ -= std::min(handled_, frames_.size());
    frames_.clear();
}

// Matches each stored frame through CommandOf, so an unknown frame, whose command is empty,
// matches only an empty command.
bool WelderServer::Received(std::string_view command) const {
    std::lock_guard lock(mu_);
    return std::any_of(frames_.begin(), frames_.end(),
                       [&](const std::string& f) { return CommandOf(f) == command; });
}

// handled_ rises only after HandleFrame returns, so "idle" means every answer was written in full
// or cut off. Frames received under the talker also count, although they get no answer.
bool WelderServer::WaitIdle(std::uint32_t timeoutMs) const {
    const std::uint32_t start = Now();
    for (;;) {
        {
            std::lock_guard lock(mu_);
            if (handled_ >= frames_.size()) {
                return true;
            }
        }
        if (TicksBetween(start, Now()) >= timeoutMs) {
            return false;
        }
        SystemClock().Sleep(kWaitSliceMs);
    }
}

// The eventfd adds up the ones written; Run reads them all in one go. Before Start and after Stop
// the descriptor is -1, and nothing is written.
void WelderServer::Wake() {
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
    }
}

// Both a stop and a hang-up request end any write or sleep in progress.
bool WelderServer::Interrupted() const {
    return stop_ || hangUpRequested_;
}

void WelderServer::DoHangUp(bool drain) {
    if (drain && slaveProbe_ >= 0) {
        // Written bytes take a moment to reach the slave's queue; done when
        // it has looked empty twice in a row.
        const std::uint32_t start = Now();
        int emptyLooks = 0;
        // Polls every 10 ms for up to a second. A failing ioctl ends the wait early, and the
        // hang-up goes ahead anyway.
        while (emptyLooks < 2 && TicksBetween(start, Now()) < 1000 && !stop_) {
            SystemClock().Sleep(kSliceMs);
            int queued = 0;
            if (ioctl(slaveProbe_, FIONREAD, &queued) != 0) {
                break;
            }
            emptyLooks = queued == 0 ? emptyLooks + 1 : 0;
        }
    }
    // The flag goes up before the line drops, so whoever sees end-of-file on
    // the port also sees HungUp().
    {
        // Set under mu_ so HangUp, which checks hungUp_ and waits on cv_ under the same mutex,
        // cannot miss the notify.
        std::lock_guard lock(mu_);
        hungUp_ = true;
        hangUpRequested_ = false;
    }
    pty_->HangUp();
    cv_.notify_all();
}

// Starts the byte reckoning afresh from now, so idle time before it earns no burst of catch-up
// writes.
void WelderServer::PaceRestart() {
    paceStart_ = Now();
    paceSent_ = 0;
}

// Waits in slices of at most kSliceMs and checks Interrupted() before each one: 25 ms is slept as
// 10, 10 and 5.
bool WelderServer::Sleep(std::uint32_t ms) {
    const std::uint32_t start = Now();
    for (;;) {
        if (Interrupted()) {
            return false;
        }
        const std::uint32_t passed = TicksBetween(start, Now());
        if (passed >= ms) {
            return true;
        }
        SystemClock().Sleep(std::min(ms - passed, kSliceMs));
    }
}

// When pacing, each burst of up to 8 bytes waits until (paceSent_ + n) * 1000 / 960 ms after
// paceStart_. The first 8 bytes are due at 8 ms; with 96 already sent, the next 8 are due at 108
// ms.
bool WelderServer::Write(std::string_view bytes, bool pace) {
    while (!bytes.empty()) {
        const std::size_t n = pace ? std::min(kPacedBurst, bytes.size()) : bytes.size();
        if (pace) {
            std::uint32_t elapsed = TicksBetween(paceStart_, Now());
            auto due = static_cast<std::uint32_t>((paceSent_ + n) * 1000U / kLineBytesPerSecond);
            // More than 100 ms late counts as a stalled reader. The reckoning restarts and the
            // burst waits only its own 8 ms instead of writing the backlog at full speed.
            if (elapsed > due + kPaceSlackMs) {
                PaceRestart();
                elapsed = 0;
                due = static_cast<std::uint32_t>(n * 1000U / kLineBytesPerSecond);
            }
            if (due > elapsed && !Sleep(due - elapsed)) {
                return false;
            }
        }
        std::size_t done = 0;
        // Writes what is left of the burst until it is done. Zero bytes, EAGAIN or EINTR wait up
        // to 10 ms for room and check again for a stop; any other error ends the answer.
        while (done < n) {
            if (Interrupted()) {
                return false;
            }
            const int fd = pty_->Master();
            if (fd < 0) {
                return false;
            }
            const ssize_t w = write(fd, bytes.data() + done, n - done);
            if (w > 0) {
                done += static_cast<std::size_t>(w);
                continue;
            }
            if (w < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            }
            pollfd out{fd, POLLOUT, 0};
            poll(&out, 1, static_cast<int>(kSliceMs));
        }
        // Counted even when not pacing; PaceRestart clears it again before the next paced
        // reckoning.
        paceSent_ += n;
        bytes.remove_prefix(n);
    }
    return true;
}

// Takes faults, pacing and the answer under a single lock, so a setter called mid-answer cannot
// mix two settings, and an erase empties the store under the same lock Records() takes. The slow
// delivery runs outside the lock.
void WelderServer::HandleFrame(const std::string& frame, std::uint32_t seed) {
    Faults faults;
    bool pace = false;
    Reply reply;
    {
        std::lock_guard lock(mu_);
        faults = faults_;
        pace = pacing_;
        reply = welder_.Answer(frame, faults);
    }
    // A seed per frame (1 for the first frame, 2 for the next) makes the garbage bytes of each
    // answer repeat from run to run.
    std::mt19937 rng(seed);
    // Each answer paces from its own start, not from the previous answer.
    PaceRestart();
    for (const DeliveryStep& step : PlanDelivery(reply, faults, rng)) {
        bool goOn = true;
        switch (step.kind) {
            case DeliveryStep::Kind::Write:
                for (std::uint64_t i = 0; i < step.times && goOn; ++i) {
                    goOn = Write(step.bytes, pace);
                }
                break;
            case DeliveryStep::Kind::Pause:
                goOn = Sleep(step.ms);
                // Restarted after a pause, so the pause's length is not made up by writing faster
                // afterwards.
                PaceRestart();
                break;
            case DeliveryStep::Kind::HangUp:
                // Drains first, so the lines already sent reach the program before end-of-file.
                // Nothing after the hang-up is sent.
                DoHangUp(true);
                goOn = false;
                break;
        }
        if (!goOn) {
            break;
        }
    }
}

void WelderServer::Run() {
    FrameAssembler assembler;
    std::uint32_t seed = 1;
    std::uint64_t chatterCount = 0;
    std::string chatter;
    bool talking = false;
    char buf[1024];
    while (!stop_) {
        // A hang-up asked for while no answer is in progress, or one that cut an answer short, is
        // carried out here without draining.
        if (hangUpRequested_) {
            DoHangUp(false);
        }
        // After the hang-up the master is not polled: poll ignores a negative descriptor and
        // reports nothing for it.
        const int master = hungUp_ ? -1 : pty_->Master();
        bool talker = false;
        {
            std::lock_guard lock(mu_);
            talker = faults_.talker;
        }
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {master, POLLIN, 0}};
        // Zero timeout when chatter is due, so the loop keeps writing it; otherwise 200 ms, ended
        // early by Wake or by input.
        poll(fds, 2, talker && master >= 0 ? 0 : 200);
        // Reads the counter back to zero so the eventfd does not stay readable and make every poll
        // return at once.
        if ((fds[0].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = read(wakeFd_, &count, sizeof count);
        }
        std::vector<std::string> frames;
        if (master >= 0) {
            // Reads until nothing is left; a frame split across reads is joined by the assembler,
            // whose state lasts for the whole run.
            for (;;) {
                const ssize_t n = read(master, buf, sizeof buf);
                if (n <= 0) {
                    if (n < 0 && errno != EAGAIN && errno != EINTR) {
                        // Nothing to read from for now; never spin on it.
                        SystemClock().Sleep(kSliceMs);
                    }
                    break;
                }
                for (std::string& f :
                     assembler.Feed(std::string_view(buf, static_cast<std::size_t>(n)))) {
                    frames.push_back(std::move(f));
                }
            }
        }
        {
            // The setting may have changed while poll() waited (SetTalker
            // wakes it). Looked at after the read, so a frame sent after the
            // switch is judged by the new setting.
            std::lock_guard lock(mu_);
            talker = faults_.talker;
        }
        // A frame is stored before it is answered, so Received() sees it while its answer is still
        // being sent.
        for (const std::string& frame : frames) {
            {
                std::lock_guard lock(mu_);
                frames_.push_back(frame);
            }
            if (!talker) {
                HandleFrame(frame, seed++);
            }
            std::lock_guard lock(mu_);
            ++handled_;
        }
        // Writes the chatter 8 bytes per pass, always paced. Bytes are removed only once written,
        // so a cut-off write sends the same bytes again on the next pass.
        if (talker && master >= 0 && !stop_) {
            // The first pass after switching on restarts pacing, so the time spent silent is not
            // made up in a burst.
            if (!talking) {
                PaceRestart();
                talking = true;
            }
            if (chatter.empty()) {
                char line[96];
                std::snprintf(line, sizeof line,
                              "ZT-400 %06llu ......................................\r\n",
                              static_cast<unsigned long long>(++chatterCount % 1000000U));
                chatter = line;
            }
            const std::size_t n = std::min(kPacedBurst, chatter.size());
            if (Write(std::string_view(chatter).substr(0, n), true)) {
                chatter.erase(0, n);
            }
        } else {
            talking = false;
        }
    }
}

}  // namespace tav::sim
