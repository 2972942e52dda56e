#pragma once
// The subsystems of a run, made together and plugged into the engine context's slots:
// the one place that decides which implementation serves each slot, and that wires the
// subsystems that work with each other. Their order below is the order they are made in
// (and the reverse of the order they go in).
#include "engine/install_engine.h"
#include "engine/installation_record.h"
#include "engine/native_engine.h"
#include "engine/product_bootstrap.h"
#include "media/media_fetch.h"
#include "script/engine_context.h"
#include "startup/script_languages.h"
#include "system/machine_facts.h"
#include "ui/component_model.h"
#include "ui/dialog_pool.h"
#include "ui/worker_supervisor.h"

namespace qv::startup {

class RunSubsystems {
 public:
  // Fills the slots of `engine`, which must outlive this object.
  explicit RunSubsystems(script::EngineContext& engine);
  // Empties the slots again.
  ~RunSubsystems();
  RunSubsystems(const RunSubsystems&) = delete;
  RunSubsystems& operator=(const RunSubsystems&) = delete;

  engine::ProductBootstrap product;
  ui::WorkerSupervisor workers;
  ScriptLanguages languages;
  system::MachineFacts facts;
  engine::NativeEngine nativeEngine;
  engine::InstallationRecord record;
  engine::InstallEngine changes;
  ui::DialogPool dialogs;
  ui::ComponentModel features;
  media::MediaFetch media;

 private:
  script::EngineContext& engine_;
};

}  // namespace qv::startup
