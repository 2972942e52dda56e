// Remove Assemblies: the package's .NET assemblies leave the global assembly cache. The
// engine writes its assembly cache tool (for framework 4, then for framework 2) into the
// support folder and runs it once per assembly the package lists; when neither tool
// manages, the framework 1.1 cache utility of the Windows folder is tried.
#include <string>
#include <vector>

#include "common/win_path.h"
#include "engine/change_handlers.h"
#include "engine/dotnet_tools.h"
#include "script/variable_store.h"

namespace qv::engine::handlers {

namespace {

struct ToolFile {
  const char* name;
  const char* resource;
};

// A text the package returns is cut to the length the tool's command line takes.
constexpr size_t kMaxValue = 10240;

void WriteTools(CommandContext& c, const std::string& folder, std::initializer_list<ToolFile> files) {
  for (const ToolFile& f : files)
    if (std::optional<std::string> bytes = c.Machine().Self().DataResource(f.resource))
      c.Machine().Files().WriteWholeFile(folder + f.name, *bytes);
}

// The values of one name ("Name" or "Version") of a component's assembly; false when the
// query cannot be opened.
bool AssemblyValues(platform::Installer& msi, const std::string& package, const std::string& component,
                    const char* name, std::vector<std::string>& values) {
  std::vector<std::vector<std::string>> rows;
  const std::string query = "SELECT `Value` FROM  `MsiAssemblyName` WHERE `Component_`='" + component +
                            "' AND `Name`='" + name + "'";
  if (msi.QueryPackage(package, query, rows) != platform::kSuccess) return false;
  for (auto& row : rows) values.push_back(row.empty() ? std::string() : row[0].substr(0, kMaxValue));
  return true;
}

// Runs `tool` once per assembly of the package; the exit code of the last run (-1 when
// the tool did not start), 0 when there is nothing to run it for.
int RemoveWith(CommandContext& c, const std::string& tool) {
  platform::Installer& msi = c.Machine().Msi();
  const std::string package = c.Store().Get("MSIFILE");
  std::vector<std::vector<std::string>> assemblies;
  if (msi.QueryPackage(package, "SELECT * FROM  `MsiAssembly`", assemblies) != platform::kSuccess) return 0;
  std::vector<std::string> names, versions;
  for (const auto& row : assemblies) {
    const std::string component = row.empty() ? std::string() : row[0];
    if (!AssemblyValues(msi, package, component, "Name", names) ||
        !AssemblyValues(msi, package, component, "Version", versions))
      return 0;
  }
  if (names.empty() || names.size() != versions.size()) return 0;
  int result = 0;
  for (size_t i = 0; i < names.size(); ++i)
    result = RunToolHidden(c.Machine(), tool, "/u " + names[i] + ",Version=" + versions[i],
                           winpath::ExtractFilePath(tool));
  return result;
}

}  // namespace

void RemoveAssemblies(CommandContext& c) {
  // The tools and the framework's folders are those of the system's own bitness.
  platform::RedirectionOff redirection(c.Machine().Files());
  const std::string support = winpath::IncludeTrailingBackslash(c.Store().Get("SUPPORTDIR"));
  WriteTools(c, support, {{"mgacy.exe", "MGACY"}, {"mgacy.exe.config", "MGACEY"}, {"gacutlrc.dll", "MGACEZ"}});
  if (RemoveWith(c, support + "mgacy.exe") == 0) return;
  WriteTools(c, support, {{"mgac.exe", "MGAC"}, {"mgac.exe.config", "MGACEX"}});
  if (RemoveWith(c, support + "mgac.exe") == 0) return;
  RemoveWith(c, winpath::IncludeTrailingBackslash(c.Machine().Os().WindowsFolder()) +
                    "Microsoft.NET\\Framework\\v1.1.4322\\gacutil.exe");
}

}  // namespace qv::engine::handlers
