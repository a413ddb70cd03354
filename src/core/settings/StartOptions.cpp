/*
 * Turns the command line into start-up decisions and prepares the working folder.
 * ParseStartOptions chooses between help, version and a normal run, and whether a data folder is
 * used. FileArguments picks out the non-option arguments, and FileFromFolder resolves them against
 * the folder the program started in, which has to be captured before EnterDataDir changes the
 * current directory. UserDataDir derives the per-user folder from the two environment values, and
 * EnterDataDir creates that folder and moves into it.
 */
#include "core/settings/StartOptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/texts/Texts.h"

namespace tav {

StartOptions ParseStartOptions(const std::vector<std::string>& args) {
    StartOptions o;
    constexpr std::string_view kDataDirIs = "--data-dir=";
    // Arguments are read left to right, and later ones override earlier ones: `--data-dir=/a
    // --data-dir` ends with useDataDir true and dataDir empty. Anything unrecognised, Qt's options
    // included, is skipped, and scanning stops at `--`.
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        if (arg == "-h" || arg == "--help") {
            // Help wins over everything after it, as with most programs.
            o.action = StartOptions::Action::Help;
            return o;
        }
        // Version does not return, so `--version -h` still ends as Help.
        if (arg == "--version") {
            o.action = StartOptions::Action::Version;
        } else if (arg == "--data-dir") {
            o.useDataDir = true;
            o.dataDir.clear();
        } else if (arg.starts_with(kDataDirIs)) {
            o.useDataDir = true;
            // `--data-dir=` with nothing after the sign leaves dataDir empty, the same as a bare
            // `--data-dir`.
            o.dataDir = arg.substr(kDataDirIs.size());
        }
    }
    return o;
}

std::vector<std::string> FileArguments(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (optionsEnded || (!arg.empty() && arg[0] != '-')) {
            files.push_back(arg);
        }
    }
    return files;
}

std::string FileFromFolder(const std::string& file, const std::string& folder) {
    if (file.empty() || file[0] == '/' || folder.empty()) {
        return file;
    }
    // Adds a slash only when the folder lacks one: ("/home/u", "r.htm") and ("/home/u/", "r.htm")
    // both give "/home/u/r.htm", and ("/", "r.htm") gives "/r.htm".
    return folder + (folder.back() == '/' ? "" : "/") + file;
}

std::string UserDataDir(const char* xdgDataHome, const char* home) {
    // A relative XDG_DATA_HOME is invalid and ignored, as the desktop's base
    // directory rules say.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
        return std::string(xdgDataHome) + "/tavelin";
    }
    if (home != nullptr && home[0] != '\0') {
        std::string base(home);
        // One trailing slash is dropped so the suffix does not double it. HOME "/home/u/" gives
        // "/home/u/.local/share/..." and HOME "/" becomes empty, giving "/.local/share/...".
        if (base.size() > 1 && base.back() == '/') {
            base.pop_back();
        }
        return (base == "/" ? std::string() : base) + "/.local/share/tavelin";
    }
    return {};
}

std::string EnterDataDir(const std::string& dir) {
    if (dir.empty()) {
        return "neither XDG_DATA_HOME nor HOME is set";
    }
    // mkdir -p: each component in turn; one that exists must be a folder.
    for (std::size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
        const std::string part = dir.substr(0, end);
        // Prefixes that end in '/' come from a trailing or doubled slash ("a//b" yields "a/") and
        // are skipped. EEXIST passes for any existing entry; if that entry is a file, the next
        // mkdir or the chdir fails with ENOTDIR and the failure is reported.
        if (!part.empty() && part.back() != '/' && mkdir(part.c_str(), 0700) != 0 &&
            errno != EEXIST) {
            return part + ": " + std::strerror(errno);
        }
        if (end == std::string::npos) {
            break;
        }
    }
    // The current directory changes only here, after every part exists, so an earlier failure
    // leaves it as it was.
    if (chdir(dir.c_str()) != 0) {
        return dir + ": " + std::strerror(errno);
    }
    return {};
}

std::string StartHelp() {
    return R"(Usage: tavelin [--data-dir[=DIR]] [FILE]

Downloads the fusion records of an electrofusion welder over a serial port,
shows them as a table or as text, saves, opens and prints fusion reports, and
erases the welder's memory. The interface speaks Polish or English.

FILE, a fusion report (.htm, .html) or a text file (.txt), is opened as the
File menu's Open opens it once the window is up.

The program keeps its settings (interface language and company name) in the
file config.cfg in the folder it works in: the current directory, unless
--data-dir names another. Window size, column widths and other preferences
are kept by Qt in the user's configuration folder (~/.config).

Options:
  --data-dir        work in the per-user folder $XDG_DATA_HOME/tavelin
                    (~/.local/share/tavelin when XDG_DATA_HOME is not set),
                    creating it when missing; the desktop launcher starts
                    the program this way
  --data-dir=DIR    work in the folder DIR, creating it when missing
  -h, --help        print this help and exit
  --version         print the version and exit

Qt's own options (for example -platform or -style) are accepted too.

Environment:
  TAVELIN_PORTS     a directory whose entries COM1 to COM20 (usually symbolic
                    links to serial devices) are the only ports the program
                    uses; without it, COM1 to COM20 are given to the serial
                    devices present, USB converters first
)";
}

std::string StartVersion() {
    // Always the English half of the Version text, whatever the interface language, followed by a
    // newline.
    return "tavelin " + std::string(text::Get(text::Id::Version).en) + "\n";
}

}  // namespace tav
