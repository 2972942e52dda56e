#include "startup/run_subsystems.h"

namespace qv::startup {

RunSubsystems::RunSubsystems(script::EngineContext& engine)
    : product(engine),
      workers(engine.platform, engine.store),
      languages(engine.platform.Files(), engine.script, engine.messages, engine.startup,
                services::LanguageName(engine.platform.Loc().UserDefaultLanguage(), engine.platform.Loc())),
      facts(engine.platform),
      changes(engine, nativeRunner),
      dialogs(engine),
      engine_(engine) {
  script::RunSlots& slots = engine.slots;
  slots.product = &product;
  slots.workers = &workers;
  slots.languages = &languages;
  slots.system = &facts;
  slots.changes = &changes;
  slots.dialogs = &dialogs;
  workers.SetDialogs(&dialogs);
}

RunSubsystems::~RunSubsystems() { engine_.slots = {}; }

}  // namespace qv::startup
