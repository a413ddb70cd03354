// The help texts of the archive commands and of verify.
#pragma once

#include "cli/CliSupport.h"

namespace tav::cli {

extern const CommandHelp kArchiveHelp;  // tavelin-cli archive --help
extern const CommandHelp kVerifyHelp;   // tavelin-cli verify --help

}  // namespace tav::cli
