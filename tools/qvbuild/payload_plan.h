#pragma once
// The payload of the lines annotated with @files: the files below each line's folder,
// where the setup keeps them (their source paths in the file group table) and where the
// engine finds them at run time (the data folder, the offline copy, or a web block's
// archive with the extraction map that puts each file back at its source path).
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "script/script.h"
#include "tools/qvbuild/diagnostics.h"

namespace qv::authoring {

struct PayloadFile {
  std::string hostPath;    // the file as the builder reads it
  std::string block;       // its media block, without the backslash: "OFFLINE" or a web block
  std::string sourcePath;  // ANSI, as in the file group table: BLOCK\HEADER\FOLDERID\NAME
  std::string innerPath;   // ANSI, inside the block's archive (below BLOCK\): FOLDERID\NAME
  uint64_t size = 0;
};

// One script line that installs files.
struct PayloadLine {
  std::string command;     // Install Files, Install Assembly, Install Service, Install ODBC Driver
  std::string folder;      // host folder of the files
  std::string header;      // the line's header id
  std::string media;       // the line's media folder, ending with a backslash
  std::string sourceFile;  // for messages
  Position at;             // the @files value, for messages
};

// The commands whose lines may carry @files.
bool TakesPayload(std::string_view command);
// Install Assembly, Install Service and Install ODBC Driver put their files straight into
// their target folder.
bool TakesFilesFlat(std::string_view command);

// Plans the lines one after the other into the script's tables.
class PayloadPlanner {
 public:
  PayloadPlanner(script::ScriptSections& sections, Diagnostics& diagnostics)
      : s_(sections), d_(diagnostics) {}

  // Lists the line's folder and appends its file group (and, for a web block in media
  // mode 2, its extraction map triples). Faults are reported at the line.
  void AddLine(const PayloadLine& line);

  const std::vector<PayloadFile>& Files() const { return files_; }
  uint64_t TotalSize() const { return total_; }

 private:
  std::string FolderId(const std::string& header, const std::string& subFolder);

  script::ScriptSections& s_;
  Diagnostics& d_;
  std::vector<PayloadFile> files_;
  std::map<std::string, std::string> folderIds_;  // header and sub-folder -> its id
  std::set<std::string> takenIds_;
  uint64_t total_ = 0;
};

}  // namespace qv::authoring
