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

struct LogEntryKind;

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

// An entry kind of the uninstall log: what the native engine writes before a change, and
// what the replay does to take the change back. The names are written into the elements
// file of every log and read back by every later build, so a name never changes and is
// never given to another kind.
struct LogEntryKind {
  std::string_view name;  // as the elements file holds it: the reverse action
  // The replay's progress step. Delete Registry weighs it once more for every key it
  // lists, Delete Folder once for every folder.
  uint64_t weight;
  // The data line holds a list as the single item of its comma text. Only such lines are
  // unwrapped when read: a plain single item (a path with a blank) stays whole.
  bool nestedData;
  ReverseAction reverse;  // what the replay carries out
};

// The entry kinds, each with its data fields as the data file holds them.
namespace reverse {
// root handle value, key, value name, then the keys the write created, deepest first
extern const LogEntryKind kDeleteRegistry;
// the folders the change created, deepest first
extern const LogEntryKind kDeleteFolder;
// file (a copied file, a shortcut, an INI file the edit created)
extern const LogEntryKind kDeleteFile;
// [target, source]: a file Copy/Move Local Files moved goes home again
extern const LogEntryKind kMoveFileBack;
// file: its registration (regsvr32 or /regserver) is undone
extern const LogEntryKind kUnregisterFile;
// file: one reference less under SharedDlls; the last takes the file
extern const LogEntryKind kUnshareFile;
// file: the same, and the last reference also undoes the registration
extern const LogEntryKind kUnshareSelfRegisteringFile;
// assembly name in the .NET assembly cache
extern const LogEntryKind kRemoveAssembly;
// service name
extern const LogEntryKind kDeleteService;
// [driver, driver file, setup file]
extern const LogEntryKind kDeleteOdbcDriver;
// [root handle value, key, name, value added, "1" plain or "2" expandable, "TRUE" when
// the variable was all the change's]
extern const LogEntryKind kDeleteEnvironment;
// [INI file, section, key, item added to a list ("" for a value written whole)]
extern const LogEntryKind kRemoveIniEntry;
// [data source, driver, "TRUE" for a system data source]
extern const LogEntryKind kRemoveOdbcDsn;
}  // namespace reverse

// The kind of an entry read from a log (compared without regard to letter case); null
// for a kind this engine does not know.
const LogEntryKind* FindLogEntryKind(std::string_view name);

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
