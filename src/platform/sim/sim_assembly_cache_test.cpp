/*
 * Drives the simulated assembly cache through the AssemblyCache interface of a SimPlatform rooted
 * in a temporary host folder. It checks that install needs the .NET folder and an existing file,
 * that a plain refresh keeps the installed copy while a forced one replaces it, and that uninstall
 * removes the assembly only with its last reference.
 */
#include "platform/sim/sim_assembly_cache.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"

namespace qv::platform::sim {
namespace {

class SimAssemblyCacheTest : public ::testing::Test {
 protected:
  testing::TempRoot root_;
  // The platform is built on the temporary root, so everything these tests write stays under it.
  SimPlatform sim_{root_.Path()};
};

// The folder-backed assembly cache counts install references; the last one removes it.
TEST_F(SimAssemblyCacheTest, TheAssemblyCacheKeepsAnAssemblyWhileAReferenceIsLeft) {
  AssemblyCache& gac = sim_.Gac();
  ASSERT_EQ(sim_.Files().CreateFolderTree("C:\\media"), kSuccess);
  ASSERT_EQ(sim_.Files().WriteWholeFile("C:\\media\\Photo.Core.dll", "MZ v1"), kSuccess);
  // Two references differ only in identifier; that is enough for the cache to count them apart.
  AssemblyReference product{kOpaqueStringScheme, "{PRODUCT-1}", "Quorvane"};
  AssemblyReference other{kOpaqueStringScheme, "{PRODUCT-2}", "Quorvane"};
  EXPECT_EQ(gac.Install("C:\\media\\Photo.Core.dll", product, false), kErrorModNotFound);  // no .NET yet
  ASSERT_EQ(sim_.Files().CreateFolderTree("C:\\Windows\\Microsoft.NET"), kSuccess);
  EXPECT_EQ(gac.Install("C:\\media\\Missing.dll", product, false), kErrorFileNotFound);
  ASSERT_EQ(gac.Install("C:\\media\\Photo.Core.dll", product, false), kSuccess);
  // A second reference to the same assembly, so its folder now lists two lines.
  ASSERT_EQ(gac.Install("C:\\media\\Photo.Core.dll", other, false), kSuccess);
  const std::string installed = sim_.SimGac().FolderOf("Photo.Core") + "\\Photo.Core.dll";
  ASSERT_EQ(sim_.Files().WriteWholeFile("C:\\media\\Photo.Core.dll", "MZ v2"), kSuccess);
  // The same reference again: it is already listed, so no line is added. Because forceRefresh is
  // false, the cached "MZ v1" stays although the source now holds "MZ v2".
  ASSERT_EQ(gac.Install("C:\\media\\Photo.Core.dll", product, false), kSuccess);
  std::string bytes;
  sim_.Files().ReadWholeFile(installed, bytes);
  EXPECT_EQ(bytes, "MZ v1");  // refresh keeps the file there
  ASSERT_EQ(gac.Install("C:\\media\\Photo.Core.dll", product, true), kSuccess);
  sim_.Files().ReadWholeFile(installed, bytes);
  EXPECT_EQ(bytes, "MZ v2");

  // Uninstall takes a full display name; only the part before the first comma picks the folder.
  const std::string name = "Photo.Core, Version=1.0.0.0, Culture=neutral, PublicKeyToken=0123456789abcdef";
  EXPECT_EQ(gac.Uninstall(name, product), kSuccess);
  // The product reference is already gone, so this fails, yet the assembly stays because "other"
  // still holds it.
  EXPECT_EQ(gac.Uninstall(name, product), kErrorNotFound);
  EXPECT_TRUE(sim_.Files().FileExists(installed));
  EXPECT_EQ(gac.Uninstall(name, other), kSuccess);
  // Removing the last reference deletes the folder. The next uninstall therefore fails with
  // file-not-found, not not-found.
  EXPECT_FALSE(sim_.Files().FolderExists(sim_.SimGac().FolderOf("Photo.Core")));
  EXPECT_EQ(gac.Uninstall(name, other), kErrorFileNotFound);
}

}  // namespace
}  // namespace qv::platform::sim
