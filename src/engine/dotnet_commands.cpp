// The .NET tools the setup runs at once: native images (ngen), installer classes
// (installutil) and COM registration (regasm), each tried in the framework versions from
// the newest to the oldest until one exits with 0.
#include <array>

#include "common/text.h"
#include "common/win_path.h"
#include "engine/change_handlers.h"
#include "engine/dotnet_tools.h"
#include "script/system_command_scope.h"

namespace qv::engine {

namespace {

// Tried newest first; the position in this array is the framework index passed to ToolArguments.
constexpr std::array<const char*, 3> kFrameworks = {"v4.0.30319", "v2.0.50727", "v1.1.4322"};

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

int RunToolHidden(platform::Platform& machine, const std::string& program, const std::string& arguments,
                  const std::string& folder) {
  platform::ProcessStart start;
  // The program path is quoted; the arguments are passed exactly as given.
  start.commandLine = Quoted(program) + " " + arguments;
  start.folder = folder;
  start.show = platform::show_state::kHide;
  platform::ErrorCode error = platform::kSuccess;
  std::unique_ptr<platform::Process> process = machine.Procs().Start(start, error);
  // -1 means the program did not start, and RunFrameworkTool then goes on to the next framework.
  if (!process) return -1;
  // The wizard stays alive while the tool runs.
  while (!process->Wait(1000)) machine.Ui().ProcessMessages();
  return int(process->ExitCode());
}

int RunFrameworkTool(platform::Platform& machine, const std::string& tool, const ToolArguments& arguments,
                     const std::string& assembly) {
  const std::string frameworks =
      winpath::IncludeTrailingBackslash(machine.Os().WindowsFolder()) + "Microsoft.NET\\Framework\\";
  const std::string folder = winpath::ExtractFilePath(assembly);
  int code = -1;
  // Stops at the first exit code of 0. If every version fails, the oldest one's code is returned,
  // or -1 if that one did not start.
  for (size_t i = 0; i < kFrameworks.size() && code != 0; ++i)
    code = RunToolHidden(machine, frameworks + kFrameworks[i] + "\\" + tool, arguments(i), folder);
  return code;
}

std::string FindGlobalAssembly(platform::Platform& machine, const std::string& displayName) {
  const std::string name(text::Trim(displayName.substr(0, text::FindChar(displayName, ','))));
  // Finds the key in any case and takes the trimmed text up to the next comma; a missing key gives
  // an empty value.
  auto after = [&](const char* key) {
    const size_t at = text::FindNoCase(displayName, key);
    if (at == std::string::npos) return std::string();
    std::string value = displayName.substr(at + std::string_view(key).size());
    return std::string(text::Trim(value.substr(0, text::FindChar(value, ','))));
  };
  const std::string version = after("Version=");
  const std::string token = after("PublicKeyToken=");
  const std::string root = winpath::IncludeTrailingBackslash(machine.Os().WindowsFolder()) + "assembly\\";
  // The caches are searched in this order, and the first file that exists wins.
  for (const char* cache : {"GAC_MSIL\\", "GAC_32\\", "GAC_64\\", "GAC\\"}) {
    const std::string path = root + cache + name + "\\" + version + "__" + token + "\\" + name + ".dll";
    if (machine.Files().FileExists(path)) return path;
  }
  return {};
}

namespace handlers {

using script::IsTrue;

void GenerateNativeImages(CommandContext& c) {
  auto scope = script::CommandScope(c);
  const std::string parameter = c.Param(1);
  // Parameter 1 holds the assembly and, after a bar, an optional flag; no flag means install.
  const std::string assembly = script::NormalizeText(c.Store(), parameter.substr(0, text::FindChar(parameter, '|')));
  const size_t bar = text::FindChar(parameter, '|');
  const std::string flag = bar == std::string::npos ? std::string() : parameter.substr(bar + 1);
  const bool install = flag.empty() || IsTrue(c.Store().ExpandVariables(flag));
  RunFrameworkTool(
      c.Machine(), "ngen.exe",
      [&](size_t framework) {
        // Frameworks 0 and 1 take "install" or "uninstall"; the oldest takes no verb to install
        // and "/delete" to uninstall.
        const std::string verb = framework < 2 ? (install ? "install" : "uninstall") : (install ? "" : "/delete");
        return verb + " " + Quoted(assembly);
      },
      assembly);
}

void RunDotNetInstallerClass(CommandContext& c) {
  auto scope = script::CommandScope(c);
  const std::string assembly = c.Normalized(1);
  // A true parameter 2 installs; otherwise /u uninstalls.
  const std::string uninstall = IsTrue(c.Normalized(2)) ? "" : "/u";
  RunFrameworkTool(
      c.Machine(), "installutil.exe", [&](size_t) { return uninstall + " " + Quoted(assembly); }, assembly);
}

void RegisterAssembly(CommandContext& c) {
  auto scope = script::CommandScope(c);
  // Splits parameter 1 at every bar: "a.dll|TRUE|FALSE" gives three parts.
  const std::vector<std::string> parts = [&] {
    std::vector<std::string> p;
    std::string rest = c.Param(1);
    for (size_t bar; (bar = text::FindChar(rest, '|')) != std::string::npos; rest = rest.substr(bar + 1))
      p.push_back(rest.substr(0, bar));
    p.push_back(rest);
    return p;
  }();
  std::string assembly = script::NormalizeText(c.Store(), parts[0]);
  // A missing second part means register; a missing third part leaves out /codebase.
  const bool reg = parts.size() < 2 || IsTrue(c.Store().ExpandVariables(parts[1]));
  const bool codebase = parts.size() >= 3 && IsTrue(c.Store().ExpandVariables(parts[2]));
  // Without a folder it is the display name of an assembly in the global cache.
  if (winpath::ExtractFilePath(assembly).empty()) assembly = FindGlobalAssembly(c.Machine(), assembly);
  // Example: registering with codebase gives the arguments /tlb /codebase "path" /silent.
  const std::string options = std::string(reg ? "/tlb" : "/tlb /unregister") + (codebase ? " /codebase" : "");
  RunFrameworkTool(
      c.Machine(), "regasm.exe", [&](size_t) { return options + " " + Quoted(assembly) + " /silent"; }, assembly);
}

}  // namespace handlers

}  // namespace qv::engine
