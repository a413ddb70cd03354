#include "core/archive/postgres/ServerSync.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>

#include "core/archive/postgres/PgArchive.h"

namespace tav::archive {
namespace {

// Keys of the local archive's state values, per server.
std::string ThroughKey(const std::string& server) {
    return "sent-through " + server;
}
std::string SuccessKey(const std::string& server) {
    return "sent-complete " + server;
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

bool ValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80         ? 1
                                   : (c >> 5) == 6  ? 2
                                   : (c >> 4) == 14 ? 3
                                   : (c >> 3) == 30 ? 4
                                                    : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

std::int64_t ParseSeq(const std::string& text) {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return end == text.c_str() || value < 0 ? 0 : value;
}

// Tells the caller about the open connection for as long as it is open.
class ConnectedScope {
  public:
    ConnectedScope(const SendOptions& options, PgArchive* server) : options_(options) {
        if (options_.connected) {
            options_.connected(server);
        }
    }
    ~ConnectedScope() {
        if (options_.connected) {
            options_.connected(nullptr);
        }
    }
    ConnectedScope(const ConnectedScope&) = delete;
    ConnectedScope& operator=(const ConnectedScope&) = delete;

  private:
    const SendOptions& options_;
};

}  // namespace

SendOutcome SendPending(Archive& local, const std::string& server, const SendOptions& options) {
    SendOutcome outcome;
    const std::string pcId = local.PcId();
    const std::vector<ChainEntry> entries = local.ChainEntries(pcId);
    std::set<std::int64_t> there;
    const auto stopped = [&] { return options.stop != nullptr && options.stop->load(); };

    try {
        PgArchive::Options serverOptions;
        serverOptions.connectTimeout = options.connectTimeout;
        serverOptions.stop = options.stop;
        serverOptions.pcId = pcId;
        serverOptions.pcName = options.pcName;
        PgArchive company(server, serverOptions);
        ConnectedScope scope(options, &company);
        outcome.reached = true;
        company.RegisterPc(pcId, options.pcName, options.renamePc);
        for (const std::int64_t seq : company.SeqsOf(pcId)) {
            there.insert(seq);
        }
        std::size_t total = 0;
        for (const ChainEntry& entry : entries) {
            total += there.contains(entry.seq) ? 0 : 1;
        }
        std::size_t done = 0;
        for (const ChainEntry& entry : entries) {
            if (there.contains(entry.seq)) {
                continue;
            }
            if (stopped()) {
                break;
            }
            const std::optional<StoredDownload> download = local.ShowDownload(entry.id);
            if (!download) {
                continue;  // removed meanwhile; `archive check` says so
            }
            try {
                if (company.Put(*download)) {
                    ++outcome.sent;
                }
                there.insert(entry.seq);
            } catch (const ArchiveError& e) {
                // A download the server refuses does not hold up the others;
                // a server gone away ends the round.
                outcome.error = e.what();
                if (ServerUnreachable(e) || stopped()) {
                    break;
                }
            }
            ++done;
            if (options.progress) {
                options.progress(done, total);
            }
        }
    } catch (const ArchiveError& e) {
        outcome.error = e.what();
    }

    // How far the chain is on the server without a gap, for counting the
    // downloads waiting while the server cannot be asked.
    std::int64_t through = ParseSeq(local.StateValue(ThroughKey(server)));
    if (outcome.reached) {
        through = 0;
        while (there.contains(through + 1)) {
            ++through;
        }
    }
    for (const ChainEntry& entry : entries) {
        if (outcome.reached ? !there.contains(entry.seq) : entry.seq > through) {
            ++outcome.pending;
        }
    }
    outcome.complete = outcome.reached && outcome.pending == 0;
    if (outcome.reached) {
        local.SetStateValue(ThroughKey(server), std::to_string(through));
        if (outcome.complete) {
            local.SetStateValue(SuccessKey(server), UtcNow());
        }
    }
    return outcome;
}

SendState LocalSendState(Archive& local, const std::string& server) {
    SendState state;
    const std::int64_t through = ParseSeq(local.StateValue(ThroughKey(server)));
    for (const ChainEntry& entry : local.ChainEntries(local.PcId())) {
        state.pending += entry.seq > through ? 1 : 0;
    }
    state.lastSuccess = local.StateValue(SuccessKey(server));
    return state;
}

bool PcNameChosen() {
    const char* name = std::getenv("TAVELIN_PC_NAME");
    return name != nullptr && *name != '\0' && ValidUtf8(name);
}

std::string DefaultPcName() {
    if (PcNameChosen()) {
        return std::getenv("TAVELIN_PC_NAME");
    }
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) {
        return {};
    }
    return host;
}

std::optional<std::string> ServerAddressFromEnvironment(
    const std::optional<std::string>& explicitAddress) {
    if (explicitAddress) {
        return explicitAddress->empty() ? std::nullopt : explicitAddress;
    }
    if (const char* env = std::getenv("TAVELIN_SERVER"); env != nullptr && *env != '\0') {
        return std::string(env);
    }
    return std::nullopt;
}

// ------------------------------------------------------------------ background

BackgroundSender::BackgroundSender(std::string server, OpenLocal openLocal, SendOptions options,
                                   Report report)
    : server_(std::move(server)),
      openLocal_(std::move(openLocal)),
      options_(std::move(options)),
      report_(std::move(report)) {
    options_.stop = &stop_;
    options_.connected = [this](PgArchive* live) {
        std::lock_guard<std::mutex> lock(mutex_);
        live_ = live;
    };
    thread_ = std::thread([this] { Run(); });
}

BackgroundSender::~BackgroundSender() {
    if (thread_.joinable()) {
        Finish(0);
    }
}

void BackgroundSender::Kick() {
    std::lock_guard<std::mutex> lock(mutex_);
    asked_ = true;
    changed_.notify_all();
}

bool BackgroundSender::Busy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_ || running_;
}

void BackgroundSender::Run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return asked_ || quit_; });
            if (quit_) {
                return;
            }
            asked_ = false;
            running_ = true;
        }
        SendOutcome outcome;
        try {
            std::unique_ptr<Archive> local = openLocal_();
            if (local) {
                outcome = SendPending(*local, server_, options_);
            }
        } catch (const ArchiveError& e) {
            outcome.error = e.what();
        } catch (const std::exception& e) {
            outcome.error = e.what();
        }
        if (report_) {
            report_(outcome);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        last_ = outcome;
        changed_.notify_all();
    }
}

SendOutcome BackgroundSender::Finish(double seconds) {
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        finished = changed_.wait_for(lock, std::chrono::duration<double>(seconds < 0 ? 0 : seconds),
                                     [this] { return !asked_ && !running_; });
        quit_ = true;
        stop_ = true;
        if (live_ != nullptr) {
            live_->Interrupt();
        }
        changed_.notify_all();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    if (finished && last_) {
        return *last_;
    }
    // Given up: count what waits from the local archive.
    SendOutcome outcome = last_.value_or(SendOutcome{});
    outcome.complete = false;
    try {
        if (std::unique_ptr<Archive> local = openLocal_()) {
            outcome.pending = LocalSendState(*local, server_).pending;
            outcome.complete = outcome.pending == 0;
        }
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    return outcome;
}

}  // namespace tav::archive
