#include "platform/win32/win32_assembly_cache.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace qv::platform::win32 {
namespace {

// Without the .NET runtime (the tests turn mscoree off) the assembly cache is an error
// code, not a crash.
TEST(Win32AssemblyCacheTest, WithoutTheRuntimeTheCacheIsAnError) {
  Win32AssemblyCache gac;
  AssemblyReference ref{kOpaqueStringScheme, "{QV-TEST}", "Quorvane"};
  EXPECT_NE(gac.Uninstall("Qv.No.Such.Assembly", ref), kSuccess);
  if (!LoadLibraryA("mscoree.dll")) {
    EXPECT_EQ(gac.Install("C:\\none.dll", ref, false), kErrorModNotFound);
  }
}

}  // namespace
}  // namespace qv::platform::win32
