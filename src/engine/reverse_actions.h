#pragma once
// The actions a replay of the uninstall log carries out, one per entry kind, and the
// registry roots as the log writes them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/native_steps.h"
#include "engine/uninstall_log.h"
#include "platform/registry.h"

namespace qv::engine {

// The four files of a log, base path + these, in the order of a LogEntry's columns.
inline constexpr std::array<const char*, 4> kLogFileExtensions = {".native.elements.log", ".native.data.log",
                                                                  ".native.weight.log", ".native.bitness.log"};

// The entry kinds: the names of the reverse actions.
namespace reverse {
inline constexpr const char* kDeleteRegistry = "Delete Registry";
inline constexpr const char* kDeleteFile = "Delete File";
inline constexpr const char* kUnregisterFile = "Unregister File";
inline constexpr const char* kUnshareFile = "Unshare File";
inline constexpr const char* kUnshareSelfRegisteringFile = "Unshare Self Registering File";
inline constexpr const char* kRemoveAssembly = "Remove Assembly";
inline constexpr const char* kDeleteService = "Delete Service";
inline constexpr const char* kDeleteOdbcDriver = "Delete ODBC Driver";
inline constexpr const char* kDeleteEnvironment = "Delete Environment";
inline constexpr const char* kRemoveIniEntry = "Remove INI Entry";
// A moved file goes back where it came from (data: target, source).
inline constexpr const char* kMoveFileBack = "Move File Back";
inline constexpr const char* kRemoveOdbcDsn = "Remove ODBC DSN";
inline constexpr const char* kDeleteFolder = "Delete Folder";
}  // namespace reverse

// The kinds whose data is a list kept as the single item of the data line. Only their
// lines are unwrapped when read: a plain single item (a path with a blank) stays whole.
bool HasNestedData(std::string_view kind);

// The predefined key's handle value as a signed decimal: HKEY_CLASSES_ROOT gives
// "-2147483648", HKEY_LOCAL_MACHINE "-2147483646".
std::string RootHandleValue(platform::RegRoot root);
// False for a text that names no predefined key.
bool RootOfHandleValue(std::string_view value, platform::RegRoot& root);
// "HKEY_LOCAL_MACHINE" and so on.
std::string RootName(platform::RegRoot root);

// The entry being reversed and what its action reports to the replay.
class ReverseStep {
 public:
  ReverseStep(NativeSteps& steps, const LogEntry& entry) : steps(steps), entry(entry) {}
  NativeSteps& steps;
  const LogEntry& entry;

  // The entry's field n, empty when the line holds fewer.
  const std::string& Field(size_t n) const;
  // A progress step. A stop request is only noted: the replay decides (an uninstall
  // stops, a rollback goes on).
  void Progress(std::string_view text, uint64_t weight) {
    if (!steps.Progress(text, weight)) stopAsked_ = true;
  }
  bool StopAsked() const { return stopAsked_; }

 private:
  bool stopAsked_ = false;
};

enum class ReverseOutcome { Done, Aborted };
using ReverseAction = ReverseOutcome (*)(ReverseStep&);

// The action of an entry kind (compared without regard to letter case); null for a kind
// this engine does not reverse.
ReverseAction FindReverseAction(std::string_view kind);

// The steps the actions share, also for the native engine's own use.
//
// Runs `call` until it succeeds; a failure that `gone` says no longer matters (the thing
// is not there any more) counts as success, any other goes to the error prompt with
// `object`. Succeeded, Ignored (the user let it be) or Aborted.
enum class Tried { Succeeded, Ignored, Aborted };
template <typename Call, typename Gone>
Tried TryCall(NativeSteps& steps, const std::string& object, Call call, Gone gone) {
  for (;;) {
    const platform::ErrorCode e = call();
    if (e == platform::kSuccess || gone()) return Tried::Succeeded;
    switch (steps.AskOnFailure(e, object)) {
      case ErrorAnswer::Retry:
        continue;
      case ErrorAnswer::Ignore:
        return Tried::Ignored;
      case ErrorAnswer::Abort:
        return Tried::Aborted;
    }
  }
}

// The install reference under which the engine puts assemblies into the cache: the
// product code in the opaque-string scheme.
platform::AssemblyReference InstallReference(const script::VariableStore& store);

// A flag field as the engine reads flags: "TRUE" in any letter case, or "-1".
bool IsTrueText(std::string_view value);

// The comma list with its first whole item equal to `item` cut out together with one
// separator (", " or "," after it, else before it); the list as it was when no whole
// item matches (a value that is only part of another item stays).
std::string RemoveListItem(const std::string& list, const std::string& item);

// Deletes a file that may be in use: released (see ReleaseFile) or, when locked,
// deleted at the next restart (the run then needs one). A missing file counts as deleted.
Tried DeleteAFile(NativeSteps& steps, const std::string& path);

// A program file (".EXE") registers itself with "/regserver"; anything else through
// the system folder's regsvr32 in the file's own bitness.
bool IsProgramFile(const std::string& path);
bool Is64BitImage(platform::Platform& machine, const std::string& path);
// The command line that registers (or unregisters) the file, silently.
std::string RegistrationCommand(platform::Platform& machine, const std::string& path, bool unregister);
// Runs it: a library's regsvr32 hidden in the file's folder and waited for, in the
// file's bitness; a program not waited for. Failures go to the error prompt.
Tried RunRegistration(NativeSteps& steps, const std::string& path, bool unregister);
// Undoes a registration.
Tried UnregisterFile(NativeSteps& steps, const std::string& path);

}  // namespace qv::engine
