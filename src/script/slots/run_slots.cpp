/*
 * Each accessor returns the subsystem in its slot. If the slot is empty, it throws an EngineError
 * naming that subsystem, so a command that needs an absent subsystem fails with a readable
 * message. lineGate has no accessor.
 */
#include "script/slots/run_slots.h"

#include "common/engine_error.h"

namespace qv::script {
namespace {

template <class T>
T& Filled(T* slot, const char* subsystem) {
  // For example, an empty media slot makes Media() throw "This setup engine has no media support".
  if (!slot) throw EngineError(std::string("This setup engine has no ") + subsystem);
  return *slot;
}

}  // namespace

ProductState& RunSlots::Product() const { return Filled(product, "product state"); }
WorkerRunner& RunSlots::Workers() const { return Filled(workers, "worker supervisor"); }
Languages& RunSlots::Language() const { return Filled(languages, "script languages"); }
SystemFacts& RunSlots::System() const { return Filled(system, "system-information layer"); }
DialogHost& RunSlots::Dialogs() const { return Filled(dialogs, "dialog host"); }
ChangeEngine& RunSlots::Changes() const { return Filled(changes, "install engine"); }
MediaSource& RunSlots::Media() const { return Filled(media, "media support"); }
FeatureModel& RunSlots::Features() const { return Filled(features, "component model"); }

}  // namespace qv::script
