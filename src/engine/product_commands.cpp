// The commands of the change group that ask about products or change this setup's own
// identity at once, in both modes.
#include <random>

#include "common/text.h"
#include "common/win_path.h"
#include "engine/change_handlers.h"
#include "engine/change_queue.h"
#include "engine/product_bootstrap.h"

namespace qv::engine {

namespace {

// A new random GUID in registry form.
std::string NewGuid() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  unsigned char b[16];
  for (int i = 0; i < 16; i += 8) {
    const uint64_t r = generator();
    for (int j = 0; j < 8; ++j) b[i + j] = static_cast<unsigned char>(r >> (8 * j));
  }
  b[6] = (b[6] & 0x0F) | 0x40;  // version 4
  b[8] = (b[8] & 0x3F) | 0x80;  // variant
  char out[40];
  std::snprintf(out, sizeof out, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3], b[2],
                b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

}  // namespace

namespace handlers {

void IsMsiSetupInstalled(CommandContext& c) {
  c.EnsureVariable(c.Param(2));
  InstallEngine& engine = InstallEngineOf(c);
  const std::string productCode = c.Normalized(1);
  const bool native = engine.Runner().InstalledNatively();
  const int state = native ? kInstallStateInstalled : c.Machine().Msi().ProductState(productCode);
  const std::string name = script::ResultName(c.Param(2));
  if (!name.empty())
    c.Store().SetVariable(name, state == kInstallStateInstalled ? "TRUE" : "FALSE", "MsiQueryProductState");
}

void TransformInstance(CommandContext& c) {
  auto& store = c.Store();
  if (!script::IsTrue(store.Get("NEWINSTANCE"))) return;
  // A patch beside the setup serves the existing instance.
  const std::string patch = winpath::ChangeFileExt(c.Engine().startup.exePath, ".msp");
  if (c.Machine().Files().FileExists(patch)) return;
  script::Script& script = c.Engine().script;
  script.ReplaceIdentity(NewGuid(), NewGuid(), script.Sections().productTitle);
  InstallEngineOf(c).newInstance = true;
  c.Slots().Product().Bootstrap(c.Run());
}

}  // namespace handlers

}  // namespace qv::engine
