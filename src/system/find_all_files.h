#pragma once
// "Find All Files": the folder search runs on its worker (TFindAllFilesThread) under the
// worker supervisor, which keeps the windows answering while the interpreter's thread
// waits. The worker reports folders as position and files as text; a cancel asks it to
// stop, and the find-files watchdog kills it when it stops reporting after the cancel.
#include <string>
#include <vector>

#include "script/command_table.h"

namespace qv::system {

void RegisterFindAllFiles(script::CommandTable& table);

// The list as delimited text: entries joined with "|", an entry with a blank, a control
// character, a double quote or a "|" in double quotes (its quotes doubled).
std::string DelimitedText(const std::vector<std::string>& entries);

}  // namespace qv::system
