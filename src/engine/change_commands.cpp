// The handlers of the system-changing commands. Each reads its kind of change from its
// command table entry: in Windows Installer mode it switches its line's component of the
// package on and passes the values the row names as Installer properties; in native mode
// it builds the row's change record and queues it or has it carried out at once.
#include "common/text.h"
#include "engine/change_handlers.h"
#include "engine/change_kinds.h"
#include "engine/change_queue.h"
#include "script/command_table.h"
#include "script/system_command_scope.h"

namespace qv::engine::handlers {

using script::IsTrue;

namespace {

bool NativeMode(CommandContext& c) { return text::EqualsNoCase(c.Store().Get("NATIVE_ENGINE"), "TRUE"); }

// The line's kind of change, from its command table entry.
const ChangeKind& KindOf(CommandContext& c) {
  const ChangeKind* kind = c.Spec().change;
  if (!kind) c.Fail("The command \"" + c.Name() + "\" has no kind of change");
  return *kind;
}

// Installer mode: the line counts as carried out and its component is switched on.
std::string SwitchComponentOn(CommandContext& c, InstallEngine& engine) {
  const std::string header = c.CurrentScript().GetHeaderId(c.Line(), false);
  auto& flags = c.Run().executedLineFlags;
  if (c.Line() < flags.size()) flags[c.Line()] = "TRUE";
  engine.SetInstallerProperty("A" + header, "TRUE");
  return header;
}

void SetLineProperties(CommandContext& c, InstallEngine& engine, const ChangeKind& kind, const std::string& header) {
  int k = 0;
  for (const InstallerProperty& source : kind.properties) {
    ++k;
    if (kind.onlyReferences && c.Param(source.param).find('$') == std::string::npos) continue;
    std::string value = LocalizedText(c, source.param, source.slot, true);
    if (source.nullTilde) value = text::ReplaceAll(value, "~", "$NULL$");
    engine.SetInstallerProperty("P" + header + "_" + std::to_string(k), value);
  }
}

// Native mode: the record goes to the native engine; a failure ends the run.
void SubmitLine(CommandContext& c, const ChangeKind& kind) {
  NativeRequest request{RequestKind::Change, &kind, BuildChangeRecord(c, kind), 0};
  if (IsTrue(c.Store().Get("DELAYUNTIL_APPLYCHANGES"))) {
    auto scope = script::CommandScope(c);
    request.weight = SpoolWeight(c.Machine().Files(), kind, request.record);
  }
  if (!QueueChange(c, request)) c.Run().leaveLoop = true;
}

void CarryOut(CommandContext& c, const ChangeKind& kind) {
  InstallEngine& engine = InstallEngineOf(c);
  if (NativeMode(c))
    SubmitLine(c, kind);
  else
    SetLineProperties(c, engine, kind, SwitchComponentOn(c, engine));
}

// The install commands fetch their web media block first (media mode 2). False when
// that failed and the setup aborts on errors: the run ends.
bool FetchWebMedia(CommandContext& c) {
  auto& store = c.Store();
  const script::Script& script = c.CurrentScript();
  const std::string block = script.MediaFolder(c.Line());
  if (script.Sections().mediaMode != 2 || block.empty() || IsTrue(store.Get("ABORTEDONERROR"))) return true;
  const std::string error = c.Slots().Media().FetchMedia(c.Run(), block);
  if (error.empty()) return true;
  if (!c.Run().silent) ShowErrorMessage(c, error);
  if (IsTrue(store.Get("ABORTONERROR"))) {
    if (NativeMode(c)) RequestRollback(c);
    c.Run().leaveLoop = true;
    return false;
  }
  store.SetVariable("ABORTEDONERROR", "TRUE", "Weblock Abort");
  return true;
}

// The first `count` characters of a text (a double-byte character counts as one).
std::string FirstCharacters(const std::string& s, size_t count) {
  size_t at = 0;
  for (size_t n = 0; n < count && at < s.size(); ++n) at += text::CharLength(s, at);
  return s.substr(0, std::min(at, s.size()));
}

bool Windows7OrLater(CommandContext& c) {
  const platform::OsVersion v = c.Machine().Os().Version();
  return v.IsNtFamily() && (v.major > 6 || (v.major == 6 && v.minor >= 1));
}

}  // namespace

void SystemChange(CommandContext& c) {
  const ChangeKind& kind = KindOf(c);
  if (kind.install && !FetchWebMedia(c)) return;
  CarryOut(c, kind);
}

void Shortcut(CommandContext& c) {
  const ChangeKind& kind = KindOf(c);
  InstallEngine& engine = InstallEngineOf(c);
  const std::string shortcutName = c.Localized(2, 1);
  if (!NativeMode(c)) {
    const std::string header = SwitchComponentOn(c, engine);
    SetLineProperties(c, engine, kind, header);
    // The Installer's short|long file name text, which Apply Changes puts in the
    // package in the chosen language.
    const std::string longName = c.Store().ExpandVariables(shortcutName);
    const std::string shortName(text::Trim(FirstCharacters(longName, 6)));
    engine.ShortcutTexts().push_back({"P" + header + "_1", shortName + "~1|" + longName, LocalizedText(c, 4, 2, false)});
    return;
  }
  const std::string file = script::NormalizeText(c.Store(), c.Param(3) + "\\" + shortcutName + ".lnk");
  const std::string appId = AfterBar(c.Param(8));
  if (!appId.empty() && Windows7OrLater(c))
    engine.ShortcutAppIds().push_back({file, appId});
  const std::string pins = AfterBar(c.Param(9));
  if (!pins.empty()) engine.PinRecords().push_back({file, pins, c.Normalized(1)});
  SubmitLine(c, kind);
}

// Advertised by the package only; its texts are kept in both modes for the language of
// the package.
void AdvertisedFileType(CommandContext& c) {
  InstallEngine& engine = InstallEngineOf(c);
  engine.FileTypeTexts().push_back({c.Param(1), c.Expanded(1), c.Expanded(3)});
  if (!NativeMode(c)) SwitchComponentOn(c, engine);
}

}  // namespace qv::engine::handlers
