// The commands of tavelin-cli, one file each (or one per group). Cli.cpp
// lists them in the order the help shows them.
#pragma once

#include "cli/CliSupport.h"

namespace tav::cli {

Command PortsCommand();     // PortCommands.cpp
Command FindCommand();      // PortCommands.cpp
Command DownloadCommand();  // DownloadCommand.cpp
Command TextCommand();      // TextCommand.cpp
Command EraseCommand();     // EraseCommand.cpp
Command ConvertCommand();   // ConvertCommand.cpp
Command ArchiveCommand();   // ArchiveCommands.cpp
Command VerifyCommand();    // VerifyCommand.cpp
Command ServerCommand();    // ServerCommands.cpp

}  // namespace tav::cli
