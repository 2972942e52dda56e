#pragma once
// The file group table of a script: which payload files belong to the line of a header id.
// A group is its header id, the marker "NEWHEADER", then one pair of lines per file: the
// source path below the data folder and the line that goes with it (the destination
// sub-folder for Install Files, the assembly's name or an ODBC driver's setup library
// for the kinds that put their files straight into the target folder).
#include <string>
#include <string_view>
#include <vector>

namespace qv::engine {

struct GroupFile {
  std::string source;  // relative to the data folder
  std::string extra;   // the pair's second line
};

// The pairs of the group of `header`, in table order. A header missing from the table
// gives no files (nothing to install is not an error).
std::vector<GroupFile> WalkFileGroup(const std::vector<std::string>& table, std::string_view header);

}  // namespace qv::engine
