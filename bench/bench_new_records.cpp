// "Download new records" against the simulated welder program paced at
// 9600 baud, beside the all-records download of the same welder:
//  - the welder holds 9999 records: 9949 over the 200 days before today
//    (about 50 a day) and 50 made today;
//  - the archive already holds the 9949 (an unpaced all-records download of
//    them, made here first), so its newest fusion is from yesterday;
//  - `tavelin-cli download --new` is timed end to end (search, count,
//    period answer of yesterday and today, storing, report): wall time,
//    records received, fusions counted new, bytes of the answer;
//  - the all-records download of the same 9999 is not waited for (about 14
//    minutes): its answer is taken unpaced once to count its bytes, and its
//    time computed from that byte count at the line rate measured by the
//    new-records download (bytes over wall time, so the computed figure is
//    if anything too long) and at the nominal 960 bytes/s.
//
//   bench_new_records SIMULATOR CLI
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchOut.h"
#include "core/archive/SqliteArchive.h"
#include "sim/Records.h"

namespace {

constexpr double kLineBytesPerSecond = 960.0;

tav::sim::DateKey DayKey(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    return static_cast<tav::sim::DateKey>((tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 +
                                          tm.tm_mday);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fclose(out);
}

pid_t Start(const std::vector<std::string>& argv, const std::string& errFile) {
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(rc));
        std::exit(1);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A simulated welder on `dir`/COM3 holding the records of `file`.
pid_t StartWelder(const std::string& sim, const std::string& dir, const std::string& file,
                  bool pace) {
    std::filesystem::remove(dir + "/COM3");
    std::vector<std::string> argv = {sim,
                                     "--ports-dir",
                                     dir,
                                     "--com",
                                     "COM3",
                                     "--records",
                                     file,
                                     "--download-time",
                                     "2009.05.04 12:00"};
    if (pace) {
        argv.push_back("--pace");
    }
    const pid_t pid = Start(argv, "/dev/null");
    for (int i = 0; i < 500 && !std::filesystem::exists(dir + "/COM3"); ++i) {
        usleep(10000);
    }
    return pid;
}

void StopWelder(pid_t pid) {
    kill(pid, SIGTERM);
    Wait(pid);
}

// The bytes and records of the newest download in an archive.
std::size_t NewestBytes(const std::string& path, int* received = nullptr) {
    tav::archive::SqliteArchive archive(path);
    const auto list = archive.ListDownloads();
    if (list.empty()) {
        return 0;
    }
    if (received != nullptr) {
        *received = list.front().received;
    }
    const auto stored = archive.ShowDownload(list.front().id);
    return stored ? stored->facts.bytes.size() : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_new_records SIMULATOR CLI\n");
        return 2;
    }
    const std::string sim = argv[1];
    const std::string cli = argv[2];
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/tavelin-bench-new-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("TAVELIN_PORTS", dir.c_str(), 1);

    const std::time_t now = std::time(nullptr);
    tav::sim::GeneratorOptions older;
    older.count = 9949;
    older.sites = 40;
    older.firstDay = DayKey(now - 200 * 86400);
    older.days = 200;
    tav::sim::RecordStore store = tav::sim::GenerateRecords(older);
    tav::sim::GeneratorOptions today;
    today.count = 50;
    today.sites = 2;
    today.seed = 7;
    today.firstDay = DayKey(now);
    today.days = 1;
    const tav::sim::RecordStore fresh = tav::sim::GenerateRecords(today);
    const std::string oldFile = dir + "/old.txt";
    const std::string allFile = dir + "/all.txt";
    WriteFile(oldFile, tav::sim::FormatRecordText(store));
    store.insert(store.end(), fresh.begin(), fresh.end());
    WriteFile(allFile, tav::sim::FormatRecordText(store));

    const std::string archive = dir + "/archive.sqlite";
    const std::string sizing = dir + "/sizing.sqlite";
    const std::string err = dir + "/err.txt";
    // The archive as yesterday's all-records download left it (unpaced).
    pid_t welder = StartWelder(sim, dir, oldFile, false);
    int status = Wait(Start({cli, "download", "--port", "COM3", "--archive", archive, "--force",
                             "-o", dir + "/prime.txt"},
                            err));
    StopWelder(welder);
    if (status != 0) {
        std::fprintf(stderr, "priming download failed (%d)\n", status);
        return 1;
    }
    // The bytes of today's all-records answer (unpaced, into another archive).
    welder = StartWelder(sim, dir, allFile, false);
    status = Wait(Start({cli, "download", "--port", "COM3", "--archive", sizing, "--force", "-o",
                         dir + "/all-records.txt"},
                        err));
    StopWelder(welder);
    const std::size_t allBytes = NewestBytes(sizing);
    if (status != 0 || allBytes == 0) {
        std::fprintf(stderr, "sizing download failed (%d)\n", status);
        return 1;
    }

    // The new records, paced as on the real line.
    welder = StartWelder(sim, dir, allFile, true);
    tav::bench::Stopwatch watch;
    status = Wait(Start({cli, "download", "--new", "--port", "COM3", "--archive", archive,
                         "--force", "-o", dir + "/new.htm"},
                        err));
    const double wallMs = watch.Ms();
    StopWelder(welder);
    std::string said;
    if (std::FILE* in = std::fopen(err.c_str(), "rb"); in != nullptr) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
            said.append(buffer, n);
        }
        std::fclose(in);
    }
    int received = 0;
    const std::size_t newBytes = NewestBytes(archive, &received);
    if (status != 0 || newBytes == 0) {
        std::fprintf(stderr, "new-records download failed (%d): %s\n", status, said.c_str());
        return 1;
    }
    int counted = 0;
    if (const auto at = said.rfind(" new fusion"); at != std::string::npos) {
        const auto start = said.rfind('\n', at);
        counted = std::atoi(said.c_str() + (start == std::string::npos ? 0 : start + 1));
    }
    const double measuredRate = static_cast<double>(newBytes) / (wallMs / 1000.0);

    tav::bench::Print("new_records_wall", wallMs / 1000.0, "s",
                      "download --new: 50 new of 9999, paced, end to end");
    tav::bench::Print("new_records_received", received, "rec",
                      "download --new: records received (yesterday and today)");
    tav::bench::Print("new_records_counted", counted, "rec", "download --new: fusions counted new");
    tav::bench::Print("new_records_bytes", static_cast<double>(newBytes), "B",
                      "download --new: bytes of the answer");
    tav::bench::Print("new_records_rate", measuredRate, "B/s",
                      "download --new: bytes over wall time");
    tav::bench::Print("all_records_bytes", static_cast<double>(allBytes), "B",
                      "all records of 9999: bytes of the answer");
    tav::bench::Print("all_records_computed", static_cast<double>(allBytes) / measuredRate / 60.0,
                      "min", "all records of 9999: computed at the measured rate");
    tav::bench::Print("all_records_nominal",
                      static_cast<double>(allBytes) / kLineBytesPerSecond / 60.0, "min",
                      "all records of 9999: computed at 960 B/s");
    std::filesystem::remove_all(dir);
    return 0;
}
