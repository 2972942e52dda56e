#pragma once
// The objects of a run that every stage and command uses, owned by start-up and passed
// explicitly, with the slots through which the interpreter reaches the subsystems.
#include "platform/platform.h"
#include "script/script.h"
#include "script/slots/run_slots.h"
#include "script/variable_store.h"
#include "services/engine_messages.h"
#include "services/startup_values.h"
#include "services/trace_log.h"

namespace qv::script {

struct EngineContext {
  platform::Platform& platform;
  VariableStore& store;
  Script& script;
  services::TraceLog& trace;
  services::EngineMessages& messages;
  const services::StartupValues& startup;
  // The subsystems above the interpreter, filled by start-up.
  RunSlots slots = {};
};

}  // namespace qv::script
