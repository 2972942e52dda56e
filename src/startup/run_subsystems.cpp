/*
 * Builds every subsystem of one run in the order the members are declared, points each slot of the
 * engine context at its subsystem, and then links the subsystems that call each other. The engine
 * context keeps raw pointers into this object, so the destructor empties the slots before the
 * members are destroyed.
 */
#include "startup/run_subsystems.h"

namespace qv::startup {

RunSubsystems::RunSubsystems(script::EngineContext& engine)
    : product(engine),
      workers(engine.platform, engine.store),
      languages(engine.platform.Files(), engine.script, engine.messages, engine.startup,
                services::LanguageName(engine.platform.Loc().UserDefaultLanguage(), engine.platform.Loc())),
      facts(engine.platform),
      nativeEngine(engine, [this](bool allUsers) { return product.EngineCacheBase(allUsers); }),
      record(engine, product, nativeEngine),
      changes(engine, nativeEngine, &record),
      dialogs(engine),
      features(engine.platform, engine.store, engine.messages, engine.script),
      media(engine),
      engine_(engine) {
  script::RunSlots& slots = engine.slots;
  slots.product = &product;
  slots.workers = &workers;
  slots.languages = &languages;
  slots.system = &facts;
  slots.changes = &changes;
  slots.dialogs = &dialogs;
  slots.media = &media;
  slots.features = &features;
  workers.SetDialogs(&dialogs);
  nativeEngine.SetSpool(changes.Spool());
  // The bootstrap loads an installation's saved lists into the install engine and asks
  // the native engine for its uninstall log.
  product.Attach(&changes, &nativeEngine);
}

// Resets every slot together, so that no slot still points at a member that is being destroyed.
RunSubsystems::~RunSubsystems() { engine_.slots = {}; }

}  // namespace qv::startup
