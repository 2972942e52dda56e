#pragma once
// The kinds of system change: one row each, holding all the engine (and the package
// builder) knows of a system-changing command. Its command table entry points at the row
// (script::CommandSpec::change); the native request, the change spool and the native
// engine carry the row, never the name.
//
// A row names, in this order:
//   - Windows Installer mode: which parameter each "P" + header + "_" + k property
//     carries, and the Installer tables the package builder writes for the kind;
//   - native mode: the change record's fields (built from the line by `fields`), the
//     spool weight, the action that carries the record out on the native engine's worker,
//     and the uninstall log entries that action writes, whose reverse actions undo it.
// The parameters and record fields of each kind are listed on its row in change_kinds.cpp.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "script/command_context.h"

namespace qv::platform {
class FileSystem;
}

namespace qv::engine {

class NativeThread;
struct LogEntryKind;
// A change record's fields, in order.
using Fields = std::vector<std::string>;
// Field i of a record; empty when the record holds fewer (an action reads every field
// its row lists, whatever a record written by hand holds).
const std::string& Field(const Fields& record, size_t i);

// One "P" + header + "_" + k property: parameter `param` as a path, through translation
// slot `slot` first when it is not 0.
struct InstallerProperty {
  int param = 0;
  int slot = 0;
  bool nullTilde = false;  // every "~" becomes "$NULL$" (a service's dependencies)
};

// The record of a line, its fields in order.
using RecordFields = Fields (*)(script::CommandContext& c);
// The spool weight of a record that depends on the machine when it is queued.
using RecordWeight = uint64_t (*)(platform::FileSystem& files, const Fields& record);
// Carries out a record on the native engine's worker. False when the change was aborted
// (Cancel in a prompt, NATIVE_ERROR "ABORT", or a stop at a progress step); an error the
// user ignored still counts as done.
using ChangeAction = bool (*)(NativeThread& thread, const Fields& record);

struct ChangeKind {
  std::string_view name;  // the command; the spool and the trace name the change by it

  // ---- Windows Installer mode
  std::vector<InstallerProperty> properties = {};  // k = 1, 2, ... in this order
  // The properties are set only for a parameter written with a variable reference.
  bool onlyReferences = false;
  // The tables of the package that hold this kind's changes.
  std::vector<std::string_view> installerTables = {};

  // ---- native mode
  RecordFields fields = nullptr;  // null: no record (the package alone carries it out)
  uint64_t weight = 0;            // spool weight
  RecordWeight weigh = nullptr;   // or the weight of the record as queued
  ChangeAction action = nullptr;  // null: the native engine cannot carry it out
  // Every entry the action may write into the uninstall log (its nested changes'
  // included); their reverse actions take the change back.
  std::vector<const LogEntryKind*> undoneBy = {};

  // An install command: its line has a header id in native mode, its sources must be
  // reachable when it is carried out at once, and its web media block is fetched first.
  bool install = false;
};

// The rows.
namespace change {
extern const ChangeKind kWriteRegistry;
extern const ChangeKind kCreateFileType;
extern const ChangeKind kAdvertisedFileType;
extern const ChangeKind kCreateFolder;
extern const ChangeKind kCreateShortcut;
extern const ChangeKind kAdvertisedShortcut;
extern const ChangeKind kCopyMoveLocalFiles;
extern const ChangeKind kDeleteFiles;
extern const ChangeKind kEditIniFile;
extern const ChangeKind kSetEnvironment;
extern const ChangeKind kInstallFiles;
extern const ChangeKind kInstallAssembly;
extern const ChangeKind kInstallService;
extern const ChangeKind kControlService;
extern const ChangeKind kCreateOdbcDsn;
extern const ChangeKind kInstallOdbcDriver;
}  // namespace change

// Every row, in the order above.
std::span<const ChangeKind* const> AllChangeKinds();
// The row of a command name; null for a command that changes nothing.
const ChangeKind* FindChangeKind(std::string_view name);

// The record of the line as comma text; empty for a kind without one.
std::string BuildChangeRecord(script::CommandContext& c, const ChangeKind& kind);
// The weight the change adds to the spool when queued with this record.
uint64_t SpoolWeight(platform::FileSystem& files, const ChangeKind& kind, const std::string& record);

// Parameter k through translation slot `slot`, then expanded (`asPath`: as a path).
std::string LocalizedText(script::CommandContext& c, int k, int slot, bool asPath);
// A parameter up to its first "|" and the part after it.
std::string BeforeBar(const std::string& text);
std::string AfterBar(const std::string& text);

}  // namespace qv::engine
