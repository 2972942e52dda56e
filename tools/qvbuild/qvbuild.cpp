// qvbuild: the setup builder. Compiles a setup source, checks it the way the engine will,
// packages it, and turns a built setup back into source.
//
//   qvbuild build SOURCE --engine EXE --out DIR/NAME [--zel ZEL.LIB [--language FILE]]
//                        [--support FOLDER] [--revision GUID] [--script FILE] [--no-validate]
//   qvbuild compile SOURCE -o SCRIPT [--revision GUID] [--no-validate]
//   qvbuild check SOURCE [--support FOLDER]
//   qvbuild decompile SETUP.EXE|SCRIPT [-o SOURCE] [--new-positions]
//   qvbuild commands [-o FILE]
//
// Messages name the file and line ("setup.qvs:12:5: ..."); the exit status is 1 when
// anything failed and 2 for a wrong command line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/qvbuild/build_check.h"
#include "tools/qvbuild/decompiler.h"
#include "tools/qvbuild/dialog_check.h"
#include "tools/qvbuild/engine_limits.h"
#include "tools/qvbuild/guid.h"
#include "tools/qvbuild/payload_layout.h"
#include "tools/qvbuild/reference_page.h"
#include "tools/qvbuild/source_compiler.h"
#include "tools/qvpack/setup_packager.h"

namespace {
namespace fs = std::filesystem;
using namespace qv::authoring;

// The exit codes listed are the built setup's; qvbuild's own are 0, 1 and 2.
const char* kUsage =
    "usage: qvbuild build SOURCE --engine EXE --out DIR/NAME [--zel ZEL.LIB [--language FILE]]\n"
    "                     [--support FOLDER] [--revision GUID] [--script FILE] [--no-validate]\n"
    "       qvbuild compile SOURCE -o SCRIPT [--revision GUID] [--no-validate]\n"
    "       qvbuild check SOURCE [--support FOLDER]\n"
    "       qvbuild decompile SETUP.EXE|SCRIPT [-o SOURCE] [--new-positions]\n"
    "       qvbuild commands [-o FILE]\n"
    "\n"
    "A built setup exits with 0 (the script ran through), 11 (an error during start-up),\n"
    "12 (the script stopped on a runtime error), 13 (no script), 14 (no support archive),\n"
    "15 (a damaged support archive), 314 (the script failed its validation), or the code\n"
    "the script gave \"Terminate with Exit Code\".\n";

// Prints the reason and the usage text to stderr and returns 2, the status for a wrong command
// line, so callers can return it directly.
int Usage(const std::string& why) {
  std::fprintf(stderr, "qvbuild: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// The parsed command line: the first argument as command, bare arguments as inputs, valued options
// by name and the switches present.
struct Arguments {
  std::string command;
  std::vector<std::string> inputs;
  std::map<std::string, std::string> options;
  std::set<std::string> switches;
  bool Has(const std::string& o) const { return options.count(o) > 0; }
  // An absent option reads as an empty string, so callers test Has before relying on Get.
  std::string Get(const std::string& o) const { return Has(o) ? options.at(o) : std::string(); }
};

// Any known option is accepted for every command and ignored by commands that do not read it; a
// repeated option keeps its last value.
bool Parse(int argc, char** argv, Arguments& a, std::string& error) {
  static const std::set<std::string> kValued = {"--engine",  "--out",      "--zel",    "--language",
                                                "--support", "--revision", "--script", "-o"};
  static const std::set<std::string> kSwitches = {"--no-validate", "--new-positions"};
  if (argc < 2) {
    error = "no command given";
    return false;
  }
  a.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string s = argv[i];
    // A valued option takes the next argument whatever it is, so --out --zel gives --out the value
    // --zel.
    if (kValued.count(s)) {
      if (i + 1 >= argc) {
        error = s + " needs a value";
        return false;
      }
      a.options[s] = argv[++i];
    } else if (kSwitches.count(s)) {
      a.switches.insert(s);
    } else if (!s.empty() && s[0] == '-') {
      error = "unknown option " + s;
      return false;
    } else {
      a.inputs.push_back(s);
    }
  }
  return true;
}

// Reads the whole file as raw bytes; false only when it cannot be opened.
bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  // A failure to create the parent folders is not reported here; it shows up as the stream failing
  // to open.
  std::error_code ignored;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A support folder named on the command line must be there; false (and said) when not.
bool ExistingSupportFolder(const std::string& folder) {
  // An empty folder means none was named or found, which is accepted; the missing-folder warning
  // comes later from Build.
  if (folder.empty() || fs::is_directory(folder)) return true;
  std::fprintf(stderr, "qvbuild: the support folder %s does not exist\n", folder.c_str());
  return false;
}

void Print(const Diagnostic& d) { std::fprintf(stderr, "%s\n", FormatDiagnostic(d).c_str()); }

// The support folder of a build or check: --support, or the folder "support" beside the
// source; empty when there is none.
std::string SupportFolderOf(const Arguments& a) {
  // Reads inputs[0], so callers check that there is exactly one input before calling.
  if (a.Has("--support")) return a.Get("--support");
  fs::path beside = fs::path(a.inputs[0]).parent_path() / "support";
  return fs::is_directory(beside) ? beside.string() : std::string();
}

// What is checked besides the compilation: a build and a check look at the dialogs of the
// support folder too (a compiled script alone has none).
struct CheckScope {
  // Only build and check set dialogs; compile passes an empty scope.
  bool dialogs = false;
  std::string supportFolder;  // empty: none
};

// Compiles and (unless switched off) validates; prints every message. False on errors.
bool CompileAndCheck(const std::string& source, const Arguments& a, const CheckScope& scope, Compilation& c) {
  // A bad --revision stops before compiling, so no diagnostics are printed for it.
  CompileOptions options;
  if (a.Has("--revision")) {
    if (!IsGuid(a.Get("--revision"))) {
      std::fprintf(stderr, "qvbuild: --revision must be a GUID in braces\n");
      return false;
    }
    options.revisionCode = a.Get("--revision");
  }
  DiskSourceReader reader;
  c = CompileSource(source, reader, options);
  for (const auto& d : c.diagnostics.All()) Print(d);
  // Only compiler errors are counted here; warnings are printed but never fail the run.
  size_t errors = c.diagnostics.ErrorCount();
  // What this engine cannot carry out yet is a warning, never an error: the script is
  // sound, and a run ends only if it reaches such a line.
  if (errors == 0)
    for (const auto& d : EngineLimitWarnings(c)) Print(d);
  // Validation and the dialog check run only on a clean compilation and are skipped together by
  // --no-validate; every validation failure counts as an error, but only Error-severity dialog
  // messages do.
  if (errors == 0 && !a.switches.count("--no-validate")) {
    auto failures = ValidateCompilation(c);
    for (const auto& d : failures) Print(d);
    errors += failures.size();
    if (scope.dialogs) {
      std::optional<DiskSupportFiles> support;
      // Without a support folder the dialogs are checked with no support files, passed as a null
      // pointer.
      if (!scope.supportFolder.empty()) support.emplace(scope.supportFolder);
      for (const auto& d : CheckDialogs(c, support ? &*support : nullptr)) {
        Print(d);
        if (d.severity == Severity::Error) ++errors;
      }
    }
  }
  // For example "1 error" or "3 errors", printed once after all the messages.
  if (errors) std::fprintf(stderr, "qvbuild: %zu error%s\n", errors, errors == 1 ? "" : "s");
  return errors == 0;
}

// WriteScript can throw while serializing the sections; that and a failed write are reported and
// turn into false.
bool WriteScriptFile(const Compilation& c, const std::string& path) {
  std::string text;
  try {
    text = qv::script::WriteScript(c.sections);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qvbuild: %s\n", e.what());
    return false;
  }
  if (!WriteFile(path, text)) {
    std::fprintf(stderr, "qvbuild: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// Runs in a fixed order: support folder check, compile and check, optional --script copy, package,
// then payload layout into the same output folder; the first failure returns 1 and later steps do
// not run.
int Build(const Arguments& a) {
  if (a.inputs.size() != 1) return Usage("build takes one source file");
  if (!a.Has("--engine") || !a.Has("--out")) return Usage("build needs --engine and --out");
  const std::string support = SupportFolderOf(a);
  if (!ExistingSupportFolder(support)) return 1;
  Compilation c;
  if (!CompileAndCheck(a.inputs[0], a, {true, support}, c)) return 1;
  // The --script copy is written before packaging, so it exists even if packaging fails later.
  if (a.Has("--script") && !WriteScriptFile(c, a.Get("--script"))) return 1;

  qv::tools::PackageInput in;
  in.engine = a.Get("--engine");
  try {
    in.scriptText = qv::script::WriteScript(c.sections);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qvbuild: %s\n", e.what());
    return 1;
  }
  fs::path out(a.Get("--out"));
  // --out names a folder and a base name: dist/demo gives folder dist and name demo, and a bare
  // demo uses the current folder.
  in.outputFolder = out.parent_path().empty() ? "." : out.parent_path().string();
  in.name = out.filename().string();
  if (!support.empty())
    in.supportFolder = support;
  else
    std::fprintf(stderr,
                 "qvbuild: warning: no support folder (--support, or support/ beside the source): %s.res "
                 "is not written and the setup will not start without it\n",
                 in.name.c_str());
  if (a.Has("--zel")) in.archiveComponent = a.Get("--zel");
  // --language is read into memory here; an unreadable file stops the build before anything is
  // packaged.
  if (a.Has("--language") && !ReadFile(a.Get("--language"), in.languageText)) {
    std::fprintf(stderr, "qvbuild: cannot read %s\n", a.Get("--language").c_str());
    return 1;
  }
  try {
    // WritePackage reports failures by throwing; the exe path is always printed, the other two
    // only when non-empty.
    qv::tools::PackageResult r = qv::tools::WritePackage(in);
    std::printf("%s (%zu script lines)\n", r.exePath.c_str(), c.sections.commandNames.size());
    if (!r.resPath.empty()) std::printf("%s\n", r.resPath.c_str());
    if (!r.zelPath.empty()) std::printf("%s\n", r.zelPath.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qvbuild: %s\n", e.what());
    return 1;
  }
  // The payload goes beside the packaged files; its warnings are printed before deciding whether
  // the layout failed, and on failure the packaged files already written are left in place.
  LayoutReport layout = WritePayloadLayout(c.sections, c.payload, in.outputFolder);
  for (const auto& w : layout.warnings) std::fprintf(stderr, "qvbuild: warning: %s\n", w.c_str());
  if (!layout.Ok()) {
    std::fprintf(stderr, "qvbuild: %s\n", layout.error.c_str());
    return 1;
  }
  for (const auto& w : layout.written) std::printf("%s (payload)\n", w.c_str());
  return 0;
}

int CompileCommand(const Arguments& a) {
  if (a.inputs.size() != 1 || !a.Has("-o")) return Usage("compile takes one source file and -o SCRIPT");
  Compilation c;
  // An empty scope: compile checks no dialogs and uses no support folder.
  if (!CompileAndCheck(a.inputs[0], a, {}, c)) return 1;
  return WriteScriptFile(c, a.Get("-o")) ? 0 : 1;
}

int Check(const Arguments& a) {
  if (a.inputs.size() != 1) return Usage("check takes one source file");
  const std::string support = SupportFolderOf(a);
  if (!ExistingSupportFolder(support)) return 1;
  Compilation c;
  if (!CompileAndCheck(a.inputs[0], a, {true, support}, c)) return 1;
  // The line count is the number of script lines the compilation produced.
  std::printf("%s: %zu script lines, no errors\n", a.inputs[0].c_str(), c.sections.commandNames.size());
  return 0;
}

int DecompileCommand(const Arguments& a) {
  if (a.inputs.size() != 1) return Usage("decompile takes one setup executable or script");
  std::string bytes;
  if (!ReadFile(a.inputs[0], bytes)) {
    std::fprintf(stderr, "qvbuild: cannot read %s\n", a.inputs[0].c_str());
    return 1;
  }
  qv::script::ScriptSections sections;
  try {
    // ReadSetupScript takes the file's raw bytes, whether a setup executable or a script, and
    // throws on what it cannot read.
    sections = ReadSetupScript(bytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", a.inputs[0].c_str(), e.what());
    return 1;
  }
  DecompileOptions options;
  options.keepPositions = !a.switches.count("--new-positions");
  options.origin = fs::path(a.inputs[0]).filename().string();
  Decompilation d = Decompile(sections, options);
  for (const auto& note : d.notes) std::fprintf(stderr, "%s: warning: %s\n", a.inputs[0].c_str(), note.c_str());
  // Without -o the source goes to stdout, leaving stderr for the notes.
  if (!a.Has("-o")) {
    std::fwrite(d.source.data(), 1, d.source.size(), stdout);
    return 0;
  }
  if (!WriteFile(a.Get("-o"), d.source)) {
    std::fprintf(stderr, "qvbuild: cannot write %s\n", a.Get("-o").c_str());
    return 1;
  }
  return 0;
}

int Commands(const Arguments& a) {
  std::string page = CommandReferencePage();
  if (!a.Has("-o")) {
    std::fwrite(page.data(), 1, page.size(), stdout);
    return 0;
  }
  if (!WriteFile(a.Get("-o"), page)) {
    std::fprintf(stderr, "qvbuild: cannot write %s\n", a.Get("-o").c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// Parse errors and unknown commands exit with 2 through Usage; each command returns 0 or 1, or 2
// from its own argument checks.
int main(int argc, char** argv) {
  Arguments a;
  std::string error;
  if (!Parse(argc, argv, a, error)) return Usage(error);
  if (a.command == "build") return Build(a);
  if (a.command == "compile") return CompileCommand(a);
  if (a.command == "check") return Check(a);
  if (a.command == "decompile") return DecompileCommand(a);
  if (a.command == "commands") return Commands(a);
  return Usage("unknown command " + a.command);
}
