/*
 * Builds a packaged setup named demo into a scratch folder, runs it under wine, and reads back the
 * trace log it leaves at C:\qv-e2e\trace.log inside the prefix. The constructor clears leftovers
 * from earlier runs first: the zel folders in the user's temporary folder and the old trace. After
 * that, SupportFolders and TraceBytes show only what the current run left. Build must come before
 * Run or Start, since they launch what WritePackage put in the scratch folder.
 */
#include "e2e/setup_fixture.h"

#include <algorithm>
#include <filesystem>

#include "support/run_trace.h"
#include "tools/qvpack/setup_packager.h"

namespace qv::e2e {
namespace fs = std::filesystem;

// Clearing the support folders first means SupportFolders after a run lists only what that run
// extracted.
SetupFixture::SetupFixture() {
  RemoveSupportFolders();
  std::error_code ignored;
  fs::create_directories(Wine::Get().HostPath("C:\\qv-e2e"), ignored);
  // Without this, TraceBytes could return the log of an earlier test when the new run writes none.
  fs::remove(Wine::Get().HostPath("C:\\qv-e2e\\trace.log"), ignored);
}

void SetupFixture::Build(const std::optional<script::ScriptSections>& script,
                         const std::optional<std::vector<std::pair<std::string, std::string>>>& supportFiles,
                         const std::string& languageText) {
  tools::PackageInput in;
  in.engine = Win64Bin() + "/quorvane.exe";
  // With no script, scriptText keeps its default and the package carries no script text.
  if (script) in.scriptText = script::WriteScript(*script);
  if (supportFiles) {
    std::string folder = scratch_ / "support";
    fs::create_directories(folder);
    // A name containing slashes lands in a subfolder, because WriteHostFile creates the missing
    // parent folders.
    for (const auto& [name, bytes] : *supportFiles) WriteHostFile(folder + "/" + name, bytes);
    in.supportFolder = folder;
  }
  in.archiveComponent = Win64Bin() + "/zel.lib";
  in.languageText = languageText;
  in.outputFolder = scratch_.Path();
  in.name = "demo";
  tools::WritePackage(in);
}

ProcessResult SetupFixture::Run(const std::vector<std::string>& args, int seconds) {
  return Wine::Get().Run(Exe(), args, seconds);
}

Process SetupFixture::Start(const std::vector<std::string>& args) { return Wine::Get().Start(Exe(), args); }

std::string SetupFixture::TraceBytes() const { return ReadHostFile(Wine::Get().HostPath("C:\\qv-e2e\\trace.log")); }

std::vector<std::string> SetupFixture::TraceLines() const { return testing::TraceLines(TraceBytes()); }

std::string SetupFixture::TempHostPath() const { return Wine::Get().HostPath(Wine::Get().TempFolder()); }

std::vector<std::string> SetupFixture::SupportFolders() const {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error_code overload, a missing temporary folder gives an empty list instead of
  // throwing.
  for (const auto& entry : fs::directory_iterator(TempHostPath(), ec)) {
    std::string name = entry.path().filename().string();
    // The size check skips a folder named exactly zel; only longer names with that prefix count.
    if (entry.is_directory() && name.size() > 3 && name.compare(0, 3, "zel") == 0) names.push_back(name);
  }
  // Sorting gives callers a stable order, whatever order the directory lists its entries in.
  std::sort(names.begin(), names.end());
  return names;
}

void SetupFixture::RemoveSupportFolders() const {
  for (const auto& name : SupportFolders()) {
    std::error_code ignored;
    fs::remove_all(TempHostPath() + "/" + name, ignored);
  }
}

}  // namespace qv::e2e
