#pragma once
// The objects of a run that every stage and command uses, owned by start-up and passed
// explicitly.
#include "platform/platform.h"
#include "script/script.h"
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
};

}  // namespace qv::script
