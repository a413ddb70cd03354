// The program's own command-line options, read before Qt sees the command
// line. Started with none, the program works in the current directory, as
// always. The desktop launcher starts it with --data-dir, so config.cfg and
// the temporary print files land in a folder of the user's own instead of
// wherever the desktop happens to start programs (the home folder or /).
//
//   tavelin                 current directory
//   tavelin --data-dir      $XDG_DATA_HOME/tavelin, or ~/.local/share/tavelin
//   tavelin --data-dir=DIR  DIR
//   tavelin FILE            opens the report FILE once the window is up
//
// Qt's own options (-platform, -style, ...) and anything else are left to Qt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tav {

struct StartOptions {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    bool useDataDir = false;  // --data-dir given
    std::string dataDir;      // its value; empty: the per-user folder
};

StartOptions ParseStartOptions(const std::vector<std::string>& args);

// The files named on a command line whose Qt options Qt has taken away:
// every argument that is not an option, and everything after "--".
std::vector<std::string> FileArguments(const std::vector<std::string>& args);

// `file` as an absolute path: a relative one is taken from `folder` (the
// directory the program was started in, before --data-dir changed it).
std::string FileFromFolder(const std::string& file, const std::string& folder);

// The per-user folder: $XDG_DATA_HOME/tavelin when XDG_DATA_HOME is an
// absolute path, else $HOME/.local/share/tavelin; empty when neither is set.
std::string UserDataDir(const char* xdgDataHome, const char* home);

// Creates `dir` with its missing parents (mode 0700, as the desktop's data
// folders are) and makes it the current directory. Returns an empty string
// when done, else why not; the current directory is then unchanged.
std::string EnterDataDir(const std::string& dir);

// `tavelin --help` and `tavelin --version`.
std::string StartHelp();
std::string StartVersion();

}  // namespace tav
