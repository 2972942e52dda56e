/*
 * Carries out a setup script. The constructor resolves each line once into a block role, a command
 * table entry and an unsupported flag. Run prepares the run (a fresh RunState, validation,
 * predefined variables, the product bootstrap, the label table, the single-instance check,
 * command-line properties) and then enters the line loop. Each pass pumps window messages when
 * due, refreshes the per-line variables, lets Move place run_.nextIndex and dispatches the line
 * through Execute. Block commands never jump on their own: they set flags in run_ (seekBranch,
 * seekEnd, wizardMode) or call JumpTo, and the next Move turns that into a position.
 */
#include "script/interpreter.h"

#include <algorithm>

#include "common/text.h"
#include "common/win_path.h"
#include "script/conditions.h"
#include "script/predefined_variables.h"
#include "script/system_command_scope.h"
#include "script/validator.h"
#include "services/engine_messages.h"

namespace qv::script {

namespace {

// Loop jumps process window messages after this many lines scanned.
constexpr size_t kScanPumpLines = 313;

// The variables of the per-line refresh.
const VariableName kLogged("LOGGED");
const VariableName kSilent("SILENT");
const VariableName kTitle("TITLE");
const VariableName kLogo("KORVLOGO");
const VariableName kOverrideCache("OVERRIDECACHE");
const VariableName kDate("DATE");
const VariableName kTime("TIME");
const VariableName kAbort("ABORT");
const VariableName kCancelled("KORV_IsCancelled");
const VariableName kAllUsers("ALLUSERS");
const VariableName kEngineCache("ENGINECACHE");
const VariableName kUninstallLink("UNINSTALLLINK");
const VariableName kLanguage("LANGUAGE");

// GetAll fills reads_ by position, so this order must match the enum below: reads_[kReadTitle]
// holds TITLE only while both lists agree.
const VariableName* const kRefreshReads[] = {&kLogged,        &kSilent,   &kTitle,   &kLogo,
                                             &kOverrideCache, &kAllUsers, &kLanguage};
enum { kReadLogged, kReadSilent, kReadTitle, kReadLogo, kReadOverrideCache, kReadAllUsers, kReadLanguage };
// RefreshBeforeLine fills writes_ in this order: DATE and TIME from the clock, then ENGINECACHE
// and UNINSTALLLINK from the product state's cache location.
const VariableName* const kRefreshWrites[] = {&kDate, &kTime, &kEngineCache, &kUninstallLink};

}  // namespace

Interpreter::Interpreter(EngineContext& engine, const CommandTable& commands) : engine_(engine), commands_(commands) {
  const Script& script = engine_.script;
  const auto& plugins = script.Sections().pluginCommands;
  flow_.resize(script.LineCount());
  specs_.resize(script.LineCount());
  unsupported_.resize(script.LineCount());
  for (size_t i = 0; i < script.LineCount(); ++i) {
    const std::string& name = script.CommandName(i);
    // Plug-in command names from the script's sections are matched without regard to case.
    bool plugin = std::any_of(plugins.begin(), plugins.end(),
                              [&](const std::string& p) { return text::EqualsNoCase(p, name); });
    const CommandSpec* spec = commands_.Find(name);
    // Precedence: a switched-off line is Invisible whatever its name, then a plug-in name, then
    // the table's flow. A name found in neither gets None with no spec, which Execute passes over
    // without doing anything.
    flow_[i] = script.IsSwitchedOff(i) ? LineFlow::Invisible
               : plugin                 ? LineFlow::Plugin
               : spec                   ? spec->flow
                                        : LineFlow::None;
    specs_[i] = spec;
    // A command of the language this engine cannot carry out yet stops the run when it
    // is reached, rather than pretending it did its work; a name the language does not
    // know does nothing.
    unsupported_[i] = spec && NotCarriedOutYet(*spec);
  }
}

Interpreter::~Interpreter() = default;

// ---- preparation -----------------------------------------------------------------------

void Interpreter::Run() {
  // A refused second instance makes Prepare return false, so neither the line loop nor the exit
  // stage runs.
  if (!Prepare()) return;
  LineLoop();
}

bool Interpreter::Prepare() {
  auto& trace = engine_.trace;
  auto& store = engine_.store;

  trace.TraceLine("    <Variables>");
  // Starting from a default RunState keeps nothing of an earlier Run on this interpreter.
  run_ = RunState{};
  run_.msiPath = engine_.startup.msiPath;
  run_.rootFolder = engine_.startup.exeFolder;
  run_.registryView = ViewBetweenCommands(engine_.platform);
  trace.TraceLine("    </Variables>");

  trace.TraceLine("    <CompileScript>");
  ValidationResult validation = ValidateScript(engine_.script, store, commands_, true);
  // The trace stays open at <CompileScript>. LineLoop rethrows ProcessExit too, so the process
  // ends with 314 whatever the script would set.
  if (!validation.Ok()) throw ProcessExit(kValidationExitCode);
  run_.executedLineFlags = std::move(validation.executedLineFlags);
  trace.TraceLine("    </CompileScript>");

  // Validation sees the store first; the run itself starts from an empty store filled with the
  // pre-initialization values.
  store.Clear();
  PreInitialize();

  ProductState& product = engine_.slots.Product();
  trace.TraceLine("    <BootStrap>");
  product.Bootstrap(run_);
  trace.TraceLine("    </BootStrap>");
  if (engine_.slots.changes) engine_.slots.changes->PrepareRun(run_);

  BuildLabelTable();
  if (product.AnotherInstanceRuns(run_)) return false;

  trace.TraceLine("    <korv>");
  Initialize();
  product.RemoveResumeEntries();
  // Command-line properties go in after both predefined phases, so no predefined value written
  // during preparation replaces them.
  InjectCommandLine();
  // The part of the product in no author's component counts in every run.
  if (engine_.slots.features) engine_.slots.features->DefineComponent(kPredefinedComponent, "", true);
  return true;
}

void Interpreter::PreInitialize() {
  PredefinedValues v;
  // The tick count is stored as decimal text.
  v.tickCount = std::to_string(engine_.platform.Time().TickCount());
  v.targetDir = engine_.slots.Product().ProductFolder();
  v.title = engine_.script.Sections().productTitle;
  v.allUsers = engine_.slots.Product().AllUsers() ? "TRUE" : "FALSE";
  SetPredefinedVariables(engine_.store, VariablePhase::PreInitialization, v, "Pre-Initialization");
}

void Interpreter::BuildLabelTable() {
  const Script& script = engine_.script;
  for (size_t i = 0; i < script.LineCount(); ++i)
    if (script.CommandName(i) == "Label")
      run_.labels.emplace_back(text::UpperCase(script.GetParameter(script.CommandId(i), 1)), i);
}

void Interpreter::Initialize() {
  const Script& script = engine_.script;
  const services::StartupValues& s = engine_.startup;
  auto& machine = engine_.platform;
  PredefinedValues v;
  v.title = script.Sections().productTitle;
  v.exeFile = s.exePath;
  v.exeDir = s.exeFolder;
  SystemFacts& facts = engine_.slots.System();
  v.userName = facts.RegisteredOwner(run_.registryView);
  v.userCompany = facts.RegisteredOrganization(run_.registryView);
  v.version = script.Sections().details.version;
  v.company = script.Sections().details.publisher;
  v.silent = s.commandLine.silent ? "TRUE" : "FALSE";
  v.logged = s.commandLine.logFile;
  v.cmdLine = s.commandLine.tail;
  if (!s.commandLine.sfxPath.empty()) {
    v.sfxPath = winpath::ExtractFilePath(s.commandLine.sfxPath);
    v.sfxFile = winpath::ExtractFileName(s.commandLine.sfxPath);
  }
  if (!s.commandLine.policyPath.empty()) v.gpoPath = winpath::ExtractFilePath(s.commandLine.policyPath);
  // Glass is on when desktop composition is enabled, or when visual themes are active on an OS
  // with a major version of 6 or above.
  const bool glass = machine.Screen().DesktopCompositionEnabled() ||
                     (machine.Screen().VisualThemesActive() && machine.Os().Version().major >= 6);
  v.glass = glass ? "TRUE" : "FALSE";
  v.date = machine.Time().CurrentDateText();
  v.time = machine.Time().CurrentTimeText();
  v.tempDir = s.tempFolder;
  v.supportDir = s.supportFolder;
  v.msiFile = s.msiPath;
  // A script is localized when its key table came with the support files; the language
  // is chosen here once translations are supported. Until then LANGUAGE stays empty.
  v.language.clear();
  SetPredefinedVariables(engine_.store, VariablePhase::Initialization, v, "Initialization");
  engine_.slots.Product().TakeOverPatchedProduct(run_);
}

void Interpreter::InjectCommandLine() {
  const auto& properties = engine_.startup.commandLine.properties;
  // Properties arrive as a flat list of name and value pairs. A trailing name without a value is
  // dropped: with three entries only the first pair is set.
  for (size_t i = 0; i + 1 < properties.size(); i += 2)
    engine_.store.SetVariable(properties[i], properties[i + 1], kOriginCommandLine);
}

// ---- the line loop -----------------------------------------------------------------

void Interpreter::LineLoop() {
  const size_t lines = engine_.script.LineCount();
  while (run_.nextIndex < lines) {
    PumpMessagesIfDue();
    RefreshBeforeLine();
    // SIZE_MAX means that the failure came from Move or the steps before it, before any line was
    // chosen for this pass.
    size_t line = SIZE_MAX;
    try {
      if (!Move()) break;
      line = run_.nextIndex - 1;
      if (line >= lines) break;
      // Move already steps over Invisible lines, so this only guards a position set directly on a
      // switched-off line.
      if (engine_.script.IsSwitchedOff(line)) continue;
      // ABORT mirrors KORV_IsCancelled before every line, so each line sees the cancel state as of
      // its own start.
      engine_.store.SetVariable(kAbort, IsTrue(engine_.store.Get(kCancelled)) ? "TRUE" : "FALSE", "Cancel State");
      if (engine_.slots.dialogs) engine_.slots.dialogs->BeforeLine();
      // A line the gate refuses ends the run without the closing trace tags, and the exit code
      // stays as it is.
      if (engine_.slots.lineGate && !engine_.slots.lineGate->MayRun(line)) {
        ExitCleanup();
        return;
      }
      Execute(line);
    } catch (const ProcessExit&) {
      throw;
    } catch (const std::exception& error) {
      // For example, when an If's End is missing, the scan throws in the next Move. The line is
      // still SIZE_MAX there, and nextIndex - 1 is still the If, so the report names the If.
      ReportRuntimeError(line == SIZE_MAX ? run_.nextIndex - 1 : line, error.what());
      // A run that stopped on an error must not look like a success to whoever started
      // it (a deployment system sees only the exit code of a silent run).
      if (!run_.exitCodeSet) run_.exitCode = kRuntimeErrorExitCode;
      ExitCleanup();
      return;
    }
    // Only the Terminate commands set leaveLoop.
    if (run_.leaveLoop) break;
  }
  engine_.trace.TraceLine("    </korv>");
  engine_.trace.TraceLine("    <ExitScript>");
  ExitCleanup();
  engine_.trace.TraceLine("    </ExitScript>");
}

void Interpreter::PumpMessagesIfDue() {
  uint64_t now = engine_.platform.Time().TickCount();
  // The subtraction is unsigned, so this compares elapsed ticks since the last pump.
  if (now - run_.lastMessagePump < kMessagePumpMs) return;
  engine_.platform.Ui().ProcessMessages();
  run_.lastMessagePump = now;
}

void Interpreter::RefreshBeforeLine() {
  auto& store = engine_.store;
  store.GetAll(kRefreshReads, reads_);
  // The trace target changes only when LOGGED differs from the last target applied.
  if (reads_[kReadLogged] != traceTarget_) {
    traceTarget_ = reads_[kReadLogged];
    engine_.trace.SetTarget(traceTarget_);
  }
  run_.silent = IsTrue(reads_[kReadSilent]);
  if (run_.silent != storeSilent_) {
    storeSilent_ = run_.silent;
    store.SetSilent(run_.silent);
  }
  run_.title = reads_[kReadTitle];
  run_.logo = text::EqualsNoCase(reads_[kReadLogo], "TRUE");
  ProductState& product = engine_.slots.Product();
  // An override is applied once per distinct non-empty value. The reads are then taken again, so
  // the rest of this refresh sees the store as ApplyCacheOverride left it.
  if (!reads_[kReadOverrideCache].empty() && reads_[kReadOverrideCache] != run_.appliedCacheOverride) {
    product.ApplyCacheOverride(run_, reads_[kReadOverrideCache]);
    store.GetAll(kRefreshReads, reads_);
  }
  // Between refreshes writes_ keeps the last formatted date and time, so the write below repeats
  // them when the clock was not read again.
  RefreshDateAndTime(writes_[0], writes_[1]);
  const std::string& language = reads_[kReadLanguage];
  if (!language.empty() && language != run_.lastLanguage) {
    engine_.slots.Language().LanguageChanged(language);
    run_.lastLanguage = language;
  }
  // ENGINECACHE and UNINSTALLLINK are recomputed for every line from ALLUSERS and OVERRIDECACHE.
  product.CacheLocation(run_, IsTrue(reads_[kReadAllUsers]), reads_[kReadOverrideCache], writes_[2], writes_[3]);
  store.SetVariables(kRefreshWrites, writes_, "Initialization");
}

// DATE and TIME change at most once a second; formatting them again for every line of a
// tight loop would cost more than the line itself.
void Interpreter::RefreshDateAndTime(std::string& date, std::string& time) {
  auto& clock = engine_.platform.Time();
  uint64_t now = clock.TickCount();
  // The date and time are formatted again only after at least 100 ticks since the last time; the
  // first call always formats them.
  if (dateSet_ && now - lastDateTick_ < 100) return;
  lastDateTick_ = now;
  dateSet_ = true;
  date = clock.CurrentDateText();
  time = clock.CurrentTimeText();
}

// ---- movement ----------------------------------------------------------------------

bool Interpreter::Invisible(size_t line) const { return flow_[line] == LineFlow::Invisible; }

void Interpreter::ScannedLine(size_t& scanned) {
  // Every 313th line scanned pumps messages, so a long scan does not leave the windows unanswered.
  if (++scanned % kScanPumpLines == 0) engine_.platform.Ui().ProcessMessages();
}

void Interpreter::Advance() {
  const size_t lines = flow_.size();
  do {
    ++run_.nextIndex;
  } while (run_.nextIndex <= lines && Invisible(run_.nextIndex - 1));
}

// The next Else If, Else or End of the block the scan starts in (`endOnly`: its End),
// nested blocks skipped as wholes.
size_t Interpreter::ScanBranch(size_t from, bool endOnly) {
  int depth = 0;
  size_t scanned = 0;
  for (size_t i = from; i < flow_.size(); ++i, ScannedLine(scanned)) {
    LineFlow f = flow_[i];
    // Wizard Loop counts as an opener because its block also closes with End.
    if (f == LineFlow::If || f == LineFlow::WizardLoop) {
      ++depth;
    } else if (f == LineFlow::End) {
      if (depth == 0) return i;
      --depth;
    } else if ((f == LineFlow::ElseIf || f == LineFlow::Else) && depth == 0 && !endOnly) {
      return i;
    }
  }
  throw EngineError("The end of the conditional block was not found");
}

size_t Interpreter::ScanLoopForward(size_t from, LineFlow closer) {
  int depth = 0;
  size_t scanned = 0;
  for (size_t i = from; i < flow_.size(); ++i, ScannedLine(scanned)) {
    LineFlow f = flow_[i];
    // Both loop kinds nest. A closer of the wrong kind at depth 0 is an error, not something to
    // step over.
    if (f == LineFlow::While || f == LineFlow::Repeat) {
      ++depth;
    } else if (f == LineFlow::Wend || f == LineFlow::Until) {
      if (depth == 0) {
        if (f == closer) return i;
        throw EngineError("The loop is closed by the wrong statement");
      }
      --depth;
    }
  }
  throw EngineError(closer == LineFlow::Wend ? "The WEND of the loop was not found" : "The UNTIL of the loop was not found");
}

size_t Interpreter::ScanLoopBackward(size_t from, LineFlow opener) {
  int depth = 0;
  size_t scanned = 0;
  // This loop idiom visits from, then every index down to 0.
  for (size_t i = from + 1; i-- > 0; ScannedLine(scanned)) {
    LineFlow f = flow_[i];
    if (f == LineFlow::Wend || f == LineFlow::Until) {
      ++depth;
    } else if (f == LineFlow::While || f == LineFlow::Repeat) {
      if (depth == 0) {
        if (f == opener) return i;
        throw EngineError("The loop is opened by the wrong statement");
      }
      --depth;
    }
  }
  throw EngineError(opener == LineFlow::While ? "The WHILE of the loop was not found"
                                          : "The REPEAT of the loop was not found");
}

size_t Interpreter::ScanToEnd(size_t from) {
  // No nesting is counted: the first End after from is taken.
  for (size_t i = from; i < flow_.size(); ++i)
    if (flow_[i] == LineFlow::End) return i;
  throw EngineError("The END of the wizard loop was not found");
}

// Positions the run on the line to execute next; false when the script has ended.
bool Interpreter::Move() {
  const size_t current = run_.nextIndex == 0 ? 0 : run_.nextIndex - 1;
  if (run_.seekBranch) {
    run_.seekBranch = false;
    size_t j = ScanBranch(current + 1, false);
    if (flow_[j] == LineFlow::Else) {
      JumpTo(j + 1);
    } else {
      JumpTo(j);
      run_.reachedBySkip = true;
    }
  }
  if (run_.seekEnd) {
    run_.seekEnd = false;
    // Execute set seekEnd on the Else or Else If line, which is nextIndex - 1, so the scan starts
    // just after it. Landing on the End runs that End, and the End clears reachedBySkip.
    JumpTo(ScanBranch(run_.nextIndex == 0 ? 0 : run_.nextIndex, true));
    run_.reachedBySkip = true;
  }
  // In wizard mode WizardStep sets nextIndex itself, and Advance must not move it again.
  if (run_.wizardMode) {
    WizardStep();
    return true;
  }
  Advance();
  return true;
}

// In a Wizard Loop the run steps from dialog to dialog in the direction the last one
// chose, until it leaves the loop at its End.
void Interpreter::WizardStep() {
  const size_t current = run_.nextIndex - 1;
  auto leaveAt = [this](size_t end) {
    run_.wizardMode = false;
    run_.nextIndex = end + 1;
  };
  // Direction 0 (cancel) leaves at the first End after the current line, without looking for more
  // dialogs.
  if (run_.wizardDirection == 0) {
    leaveAt(ScanToEnd(current + 1));
    return;
  }
  size_t i = current;
  for (;;) {
    if (run_.wizardDirection > 0) {
      if (++i >= flow_.size()) throw EngineError("The END of the wizard loop was not found");
    } else {
      if (i == 0) throw EngineError("The wizard loop was not found");
      --i;
    }
    LineFlow f = flow_[i];
    // Only dialog lines run inside a wizard loop; every other line between them is passed over,
    // Invisible ones included.
    if (f == LineFlow::DisplayDialog) {
      run_.nextIndex = i + 1;
      return;
    }
    if (f == LineFlow::End) {
      leaveAt(i);
      return;
    }
    // Stepping back onto the Wizard Loop line itself leaves at its End; this is how Back on the
    // first dialog ends the loop.
    if (f == LineFlow::WizardLoop) {
      leaveAt(ScanToEnd(i + 1));
      return;
    }
  }
}

// ---- dispatch ----------------------------------------------------------------------

void Interpreter::Execute(size_t line) {
  CommandContext context(engine_, run_, line, specs_[line]);
  switch (flow_[line]) {
    case LineFlow::End:
      // An End clears reachedBySkip, so a chain reached through a skip does not leak that state
      // into the lines after it.
      run_.reachedBySkip = false;
      return;
    case LineFlow::Else:
      run_.seekEnd = true;
      return;
    case LineFlow::ElseIf:
      // An Else If reached by running off the end of a taken branch skips to the End; only one
      // reached by a branch scan tests its condition.
      if (!run_.reachedBySkip) {
        run_.seekEnd = true;
        return;
      }
      run_.reachedBySkip = false;
      If(context);
      return;
    case LineFlow::If:
      If(context);
      return;
    case LineFlow::While:
      While(context);
      return;
    case LineFlow::Wend:
      Wend(line);
      return;
    case LineFlow::Repeat:
      run_.loopStack.push_back(LoopKind::Repeat);
      return;
    case LineFlow::Until:
      Until(context);
      return;
    case LineFlow::Break:
      Break(line);
      return;
    case LineFlow::Continue:
      Continue(line);
      return;
    case LineFlow::GoTo:
      GoTo(context);
      return;
    case LineFlow::WizardLoop:
      run_.wizardMode = true;
      run_.wizardDirection = 1;
      return;
    case LineFlow::Terminate:
      run_.leaveLoop = true;
      return;
    case LineFlow::TerminateWithExitCode: {
      int32_t code = 0;
      // The text is parsed after expanding the parameter; text that does not parse gives 0.
      // exitCodeSet keeps a later runtime error code from replacing it.
      run_.exitCode = text::ParseInt32(context.Expanded(1), code) ? code : 0;
      run_.exitCodeSet = true;
      run_.leaveLoop = true;
      return;
    }
    case LineFlow::Plugin:
      throw EngineError("The plug-in command \"" + context.Name() +
                        "\" cannot run: this engine does not run plug-in libraries yet");
    case LineFlow::Label:
    case LineFlow::Passive:
    case LineFlow::Invisible:
      return;
    case LineFlow::DisplayDialog:
    case LineFlow::None:
      break;
  }
  // DisplayDialog and None lines reach here. A spec with a handler runs it; otherwise only an
  // unsupported spec stops the run, and anything else does nothing.
  if (const CommandSpec* spec = specs_[line]; spec && spec->handler) {
    spec->handler(context);
  } else if (unsupported_[line]) {
    throw EngineError("This setup engine cannot carry out \"" + context.Name() + "\" yet");
  }
}

void Interpreter::If(CommandContext& context) {
  if (!EvaluateCondition(context)) run_.seekBranch = true;
}

void Interpreter::While(CommandContext& context) {
  if (EvaluateCondition(context)) {
    // The stack entry is pushed on each pass that enters the loop; Wend pops it before jumping
    // back, so the stack stays balanced.
    run_.loopStack.push_back(LoopKind::While);
    return;
  }
  // Jumping to the Wend's index + 1 lets the following Advance run the line after the Wend.
  JumpTo(ScanLoopForward(context.Line() + 1, LineFlow::Wend) + 1);
}

void Interpreter::Wend(size_t line) {
  if (!run_.loopStack.empty()) run_.loopStack.pop_back();
  // The jump lands on the While's own index, and Advance then runs that While again, so the
  // condition is tested anew.
  JumpTo(ScanLoopBackward(line - 1, LineFlow::While));
}

void Interpreter::Until(CommandContext& context) {
  const bool done = EvaluateCondition(context);
  if (!run_.loopStack.empty()) run_.loopStack.pop_back();
  // Until pops on every pass; when the loop goes on, the Repeat runs again and pushes a fresh
  // entry.
  if (!done) JumpTo(ScanLoopBackward(context.Line() - 1, LineFlow::Repeat));
}

void Interpreter::Break(size_t line) {
  if (run_.loopStack.empty()) throw EngineError("Break outside of a loop");
  // The loop on top of the stack decides which closer to look for; nested loops in between are
  // skipped by depth.
  LineFlow closer = run_.loopStack.back() == LoopKind::While ? LineFlow::Wend : LineFlow::Until;
  size_t j = ScanLoopForward(line + 1, closer);
  run_.loopStack.pop_back();
  JumpTo(j + 1);
}

void Interpreter::Continue(size_t line) {
  if (run_.loopStack.empty()) throw EngineError("Continue outside of a loop");
  LineFlow opener = run_.loopStack.back() == LoopKind::While ? LineFlow::While : LineFlow::Repeat;
  // The scan goes back past nested loops to the innermost opener of the top loop's kind; the stack
  // entry stays, because the loop goes on.
  JumpTo(ScanLoopBackward(line - 1, opener) + 1);
}

void Interpreter::GoTo(CommandContext& context) {
  const std::string label = text::UpperCase(context.Param(1));
  for (const auto& [name, line] : run_.labels) {
    if (name != label) continue;
    // Pending branch and end scans and wizard mode are cleared, so a jump out of a block does not
    // resume a scan from the label.
    run_.seekBranch = run_.seekEnd = run_.reachedBySkip = run_.wizardMode = false;
    JumpTo(line);
    return;
  }
  throw EngineError("LABEL undefined: " + context.Param(1));
}

// ---- ending ------------------------------------------------------------------------

void Interpreter::ExitCleanup() {
  // The exit stage runs before the run's objects are cleared and dialogs freed, so it can still
  // use them.
  engine_.slots.Product().ExitStage(run_);
  run_.objects.Clear();
  if (engine_.slots.dialogs) engine_.slots.dialogs->FreeDialogs();
}

void Interpreter::ReportRuntimeError(size_t line, const std::string& message) {
  const Script& script = engine_.script;
  // The trace names the error in every run, so that a silent run that stopped can be
  // told from one that finished.
  engine_.trace.TraceLine("      <RuntimeError>" + script.SourceFileOf(line) + " line " +
                          std::to_string(script.SourceLineOf(line)) + ": " + message + "</RuntimeError>");
  // The message box is left out when either the run or the store is silent; the trace line above
  // has already been written.
  if (run_.silent || engine_.store.Silent()) return;
  std::string text = engine_.messages.Text(services::msg::kRuntimeErrorInScript) + "\r\r" +
                     "Source File: " + script.SourceFileOf(line) + "\r" +
                     "Line Number: " + std::to_string(script.SourceLineOf(line)) + "\r\r" + message;
  engine_.platform.Ui().ShowMessageBox(0, text, services::WindowCaption(run_.title, run_.logo),
                                       platform::mb::kOk | platform::mb::kIconError);
}

}  // namespace qv::script
