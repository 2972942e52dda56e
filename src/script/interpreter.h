#pragma once
// The interpreter: prepares a run (validation, predefined variables, the product state,
// labels, the single-instance check), runs the script line by line on the calling thread
// with its block movement and dispatch, and performs the exit stage.
#include <memory>
#include <string>
#include <vector>

#include "script/command_table.h"
#include "script/engine_context.h"
#include "script/predefined_variables.h"
#include "script/run_state.h"

namespace qv::script {

class Interpreter {
 public:
  // The subsystems come through the engine context's slots; the product state, the
  // languages and the system facts must be filled.
  Interpreter(EngineContext& engine, const CommandTable& commands);
  ~Interpreter();

  // The whole run. A script that fails validation ends the process at once: ProcessExit
  // with exit code 314 is thrown.
  void Run();

  RunState& State() { return run_; }
  int ExitCode() const { return run_.exitCode; }

  static constexpr int kValidationExitCode = 314;
  // The run stopped on a runtime error (and its script set no exit code of its own).
  static constexpr int kRuntimeErrorExitCode = 12;
  // Window messages are processed at most this often between lines.
  static constexpr uint64_t kMessagePumpMs = 315;

 private:
  bool Prepare();
  void PreInitialize();
  void BuildLabelTable();
  void Initialize();
  void InjectCommandLine();

  void LineLoop();
  void PumpMessagesIfDue();
  void RefreshBeforeLine();
  void RefreshDateAndTime(std::string& date, std::string& time);
  bool Move();
  void Execute(size_t line);
  void ExitCleanup();
  void ReportRuntimeError(size_t line, const std::string& message);

  // Movement helpers; each returns the index of the line found.
  size_t ScanBranch(size_t from, bool endOnly);
  size_t ScanLoopForward(size_t from, LineFlow closer);
  size_t ScanLoopBackward(size_t from, LineFlow opener);
  size_t ScanToEnd(size_t from);
  bool Invisible(size_t line) const;
  void Advance();
  void WizardStep();
  void JumpTo(size_t line) { run_.nextIndex = line; }
  void ScannedLine(size_t& scanned);

  void If(CommandContext& context);
  void While(CommandContext& context);
  void Wend(size_t line);
  void Until(CommandContext& context);
  void Break(size_t line);
  void Continue(size_t line);
  void GoTo(CommandContext& context);

  EngineContext& engine_;
  const CommandTable& commands_;
  RunState run_;
  // Per line, resolved once: its block role and its command table entry.
  std::vector<LineFlow> flow_;
  std::vector<const CommandSpec*> specs_;
  std::vector<bool> unsupported_;
  uint64_t lastDateTick_ = 0;
  bool dateSet_ = false;
  // The per-line refresh reads and writes its variables in one store operation each.
  std::string reads_[8];
  std::string writes_[4];
  std::string traceTarget_;
  bool storeSilent_ = false;
};

}  // namespace qv::script
