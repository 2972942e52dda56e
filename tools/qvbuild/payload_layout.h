#pragma once
// Lays the payload of a build out beside the setup program, where the engine looks for
// it: media modes 1 and 3 below "data\" (the data folder is the program's folder +
// "data\"); media mode 2 the OFFLINE block below "offline\" (the engine copies the
// source folder's "offline\" into its cache) and every web block as the archive
// NAME.7zip, whose entries are NAME\<path inside> as the extraction map names them.
#include <string>
#include <vector>

#include "script/script.h"
#include "tools/qvbuild/payload_plan.h"

namespace qv::authoring {

struct LayoutReport {
  std::vector<std::string> written;   // host paths of the folders and archives made
  std::vector<std::string> warnings;
  std::string error;                  // the first fault; empty on success
  bool Ok() const { return error.empty(); }
};

LayoutReport WritePayloadLayout(const script::ScriptSections& sections, const std::vector<PayloadFile>& files,
                                const std::string& outputFolder);

// One web block's archive (ZIP format), with the block's password; false with the fault
// in `error`.
bool WriteBlockArchive(const std::string& archivePath, const std::vector<const PayloadFile*>& files,
                       const std::string& password, std::string& error);

// The host path below `root` of a backslash path in the script's code page.
std::string HostPathOf(const std::string& root, const std::string& ansiPath);

}  // namespace qv::authoring
