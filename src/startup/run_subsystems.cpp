#include "startup/run_subsystems.h"

#include "engine/source_acquisition.h"
#include "services/pin_sync.h"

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
  // The pin passes trace what they do: each record with its outcome, each verb tried.
  changes.pinPass = [this, &engine](bool pin, const std::vector<std::string>& records) {
    if (records.empty() && changes.ShortcutAppIds().empty()) return;
    const char* element = pin ? "PIN" : "UNPIN";
    engine.trace.TraceLine(std::string("      <NATIVE ") + element + ">");
    auto verb = [&engine](const std::string& name, size_t position, size_t count) {
      engine.trace.TraceLine("          < " + name + " " + std::to_string(position) + "/" + std::to_string(count) + " >");
    };
    const auto results = services::RunPinPass(engine.platform, changes.ShortcutAppIds(), records,
                                              pin ? services::PinPass::kPin : services::PinPass::kUnpin, verb);
    for (const auto& r : results) engine.trace.TraceLine("        < " + r.record + " " + r.status + " >");
    engine.trace.TraceLine(std::string("      </NATIVE ") + element + ">");
  };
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
