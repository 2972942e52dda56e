#pragma once
// The run slots: the one way the interpreter and the command handlers reach the
// subsystems above them. Start-up fills them before the run; a subsystem that is not
// part of this engine build leaves its slot empty, and what needs it says so.
#include "script/slots/change_engine.h"
#include "script/slots/dialog_host.h"
#include "script/slots/feature_model.h"
#include "script/slots/languages.h"
#include "script/slots/line_gate.h"
#include "script/slots/media_source.h"
#include "script/slots/product_state.h"
#include "script/slots/system_facts.h"
#include "script/slots/worker_runner.h"

namespace qv::script {

struct RunSlots {
  ProductState* product = nullptr;
  WorkerRunner* workers = nullptr;
  Languages* languages = nullptr;
  SystemFacts* system = nullptr;
  // Empty until their subsystems are in the run.
  DialogHost* dialogs = nullptr;
  ChangeEngine* changes = nullptr;
  MediaSource* media = nullptr;
  FeatureModel* features = nullptr;
  // Only when someone watches the run line by line.
  LineGate* lineGate = nullptr;

  // The slot, or a runtime error naming the subsystem that is missing.
  ProductState& Product() const;
  WorkerRunner& Workers() const;
  Languages& Language() const;
  SystemFacts& System() const;
  ChangeEngine& Changes() const;
  DialogHost& Dialogs() const;
  MediaSource& Media() const;
  FeatureModel& Features() const;
};

}  // namespace qv::script
