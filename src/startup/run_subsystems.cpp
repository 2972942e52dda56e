#include "startup/run_subsystems.h"

#include "engine/source_acquisition.h"

namespace qv::startup {

RunSubsystems::RunSubsystems(script::EngineContext& engine)
    : product(engine),
      workers(engine.platform, engine.store),
      languages(engine.platform.Files(), engine.script, engine.messages, engine.startup,
                services::LanguageName(engine.platform.Loc().UserDefaultLanguage(), engine.platform.Loc())),
      facts(engine.platform),
      nativeEngine(engine, [this](bool allUsers) { return product.EngineCacheBase(allUsers); }),
      changes(engine, nativeEngine),
      record(engine, product, changes, nativeEngine),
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
  changes.installedNatively = [this] { return nativeEngine.Log().InstalledNatively(); };
  changes.record = &record;
  product.Attach(
      &changes, [this] { return nativeEngine.Log().InstalledNatively(); },
      [this](const std::string& base) { return nativeEngine.Log().LogsExist(base); });
  changes.sourcesReachable = [&engine](script::RunState& run, size_t) { return engine::AcquireSources(engine, run); };
  changes.fetchWebMedia = [this](script::RunState& run, size_t line) {
    return media.FetchMedia(run, engine_.script.MediaFolder(line));
  };
}

RunSubsystems::~RunSubsystems() { engine_.slots = {}; }

}  // namespace qv::startup
