/*
 * Tests the Installer binding against the system's own Windows Installer. Lookups of a product
 * that is not installed, and of inputs with an embedded zero, check the answers for absent or
 * refused input. Two tests need a test package beside the test executable and skip without it: one
 * installs it silently with msiexec, compares the reported state and properties with the package's
 * own, then removes it; the other reads the package's tables with SQL queries. PackageCodeOf and
 * RunMsiexec reach msi.dll and msiexec directly, so the expected values do not come from the code
 * under test.
 */
#include "platform/win32/win32_installer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "common/win_path.h"
#include "platform/win32/win32_platform.h"

namespace qv::platform::win32 {
namespace {

// The product of qv_test_product.msi (win32_installer_test_product.wxs).
constexpr const char* kTestProduct = "{6F2A1C3E-4B5D-4E7F-9A10-2B3C4D5E6F70}";
// Its help link, longer than the first buffer the binding offers.
constexpr const char* kHelpLink =
    "https://help.brelmont.example/quorvane/test-product/section-00/section-01/section-02/secti"
    "on-03/section-04/section-05/section-06/section-07/section-08/section-09/section-10/section"
    "-11/section-12/section-13/section-14/section-15/section-16/section-17/section-18/section-1"
    "9/section-20/section-21/section-22/section-23";
// A product code expected not to be installed on the test machine.
constexpr const char* kNoProduct = "{0BADC0DE-0000-4000-8000-00000000CAFE}";

// The package code of a package file: the revision number of its summary information.
std::string PackageCodeOf(const std::string& package) {
  using GetSummaryFn = UINT(WINAPI*)(ULONG, LPCSTR, UINT, ULONG*);
  using GetPropertyFn = UINT(WINAPI*)(ULONG, UINT, UINT*, INT*, FILETIME*, LPSTR, DWORD*);
  using CloseFn = UINT(WINAPI*)(ULONG);
  // msi.dll is loaded directly, not through the binding, and the summary-information functions are
  // looked up by name.
  HMODULE msi = LoadLibraryA("msi.dll");
  auto proc = [msi](const char* name) { return reinterpret_cast<void (*)()>(GetProcAddress(msi, name)); };
  auto getSummary = reinterpret_cast<GetSummaryFn>(proc("MsiGetSummaryInformationA"));
  auto getProperty = reinterpret_cast<GetPropertyFn>(proc("MsiSummaryInfoGetPropertyA"));
  auto close = reinterpret_cast<CloseFn>(proc("MsiCloseHandle"));
  // Any missing function gives an empty code, which then fails the 38-character check in the test.
  if (!getSummary || !getProperty || !close) return {};
  ULONG summary = 0;
  // A database handle of 0 makes the Installer read the summary from the file named by package.
  if (getSummary(0, package.c_str(), 0, &summary) != ERROR_SUCCESS) return {};
  char code[64] = "";
  // size counts characters: 63 plus the terminating zero, room enough for a braced GUID.
  DWORD size = sizeof code;
  UINT type = 0;
  INT number = 0;
  FILETIME time;
  const UINT kRevisionNumber = 9;
  // type, number and time receive the property's other forms and are not used afterwards.
  UINT result = getProperty(summary, kRevisionNumber, &type, &number, &time, code, &size);
  close(summary);
  return result == ERROR_SUCCESS ? std::string(code) : std::string();
}

// msiexec with a command line, silently; its exit code.
DWORD RunMsiexec(const std::string& arguments) {
  // /qn runs msiexec with no user interface, so no dialog waits for a user.
  std::string line = "msiexec.exe " + arguments + " /qn";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessA may write into its command line, hence the writable line.data().
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return GetLastError();
  // If msiexec has not ended within 180000 ms, three minutes, the result is ERROR_TIMEOUT rather
  // than an exit code.
  DWORD code = ERROR_TIMEOUT;
  if (WaitForSingleObject(process.hProcess, 180000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

class Win32InstallerTest : public ::testing::Test {
 protected:
  Win32Platform platform_;
  // platform_ is declared first and so is constructed before msi_ refers to the installer it owns.
  Installer& msi_ = platform_.Msi();
};

TEST_F(Win32InstallerTest, KnowsNothingOfAProductThatIsNotThere) {
  EXPECT_EQ(msi_.ProductState(kNoProduct), installstate::kUnknown);
  std::string value = "stale";
  // An absent product fails and clears the stale text.
  EXPECT_FALSE(msi_.ProductInfo(kNoProduct, "VersionString", value));
  EXPECT_EQ(value, "");
  // This text has no embedded zero, so kInvalidArg comes from the Installer's own check of the
  // code's form.
  EXPECT_EQ(msi_.ProductState("not a product code"), installstate::kInvalidArg);
  // A zero inside would hand the Installer a shorter text.
  EXPECT_EQ(msi_.ProductState(std::string(kNoProduct) + std::string("\0x", 2)), installstate::kInvalidArg);
  // The length constructor keeps the zero that a plain literal would end at, so the property name
  // reaches the check whole.
  EXPECT_FALSE(msi_.ProductInfo(kNoProduct, std::string("Version\0String", 14), value));
}

// A real package installed by the system's msiexec and removed again.
TEST_F(Win32InstallerTest, ReportsAnInstalledProductAndItsPackageCode) {
  std::string package = winpath::ExtractFilePath(platform_.Self().ExecutablePath()) + "qv_test_product.msi";
  if (!platform_.Files().FileExists(package)) GTEST_SKIP() << "no " << package << " (wixl missing at build time)";
  std::string packageCode = PackageCodeOf(package);
  // A braced GUID has 38 characters: 32 hex digits, four hyphens and two braces.
  ASSERT_EQ(packageCode.size(), 38u) << packageCode;
  // Removing an earlier install first lets the test start from the unknown state.
  if (msi_.ProductState(kTestProduct) != installstate::kUnknown)
    RunMsiexec(std::string("/x ") + kTestProduct);  // left over from a run that stopped
  ASSERT_EQ(msi_.ProductState(kTestProduct), installstate::kUnknown);

  // msiexec exits with 0 on success; any other code stops the test before the state is queried.
  ASSERT_EQ(RunMsiexec("/i \"" + package + "\""), 0u);
  EXPECT_EQ(msi_.ProductState(kTestProduct), installstate::kDefault);
  std::string value;
  EXPECT_TRUE(msi_.ProductInfo(kTestProduct, "PackageCode", value));
  // The package code the Installer reports must equal the one read from the package file itself.
  EXPECT_EQ(value, packageCode);
  EXPECT_TRUE(msi_.ProductInfo(kTestProduct, "VersionString", value));
  EXPECT_EQ(value, "1.2.3");
  EXPECT_TRUE(msi_.ProductInfo(kTestProduct, "InstalledProductName", value));
  EXPECT_EQ(value, "Quorvane Test Product");
  // Longer than the first buffer the binding offers.
  EXPECT_TRUE(msi_.ProductInfo(kTestProduct, "HelpLink", value));
  EXPECT_EQ(value, kHelpLink);
  // An unknown property gives false.
  EXPECT_FALSE(msi_.ProductInfo(kTestProduct, "NoSuchProperty", value));

  // Reached even when an EXPECT above failed, since those do not stop the test, so the product is
  // still removed.
  EXPECT_EQ(RunMsiexec(std::string("/x ") + kTestProduct), 0u);
  EXPECT_EQ(msi_.ProductState(kTestProduct), installstate::kUnknown);
}

// A package's tables read through the Installer, as Remove Assemblies reads them.
TEST_F(Win32InstallerTest, QueriesThePackagesTables) {
  std::string package = winpath::ExtractFilePath(platform_.Self().ExecutablePath()) + "qv_test_product.msi";
  if (!platform_.Files().FileExists(package)) GTEST_SKIP() << "no " << package << " (wixl missing at build time)";
  std::vector<std::vector<std::string>> rows;
  // Backquotes are the Installer's SQL quoting for table and column names.
  ASSERT_EQ(msi_.QueryPackage(package, "SELECT `Value` FROM `Property` WHERE `Property`='ProductVersion'", rows),
            kSuccess);
  // ProductVersion occurs once in the Property table, so one row of one field is expected.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1.2.3"}));
  // A package without .NET assemblies has no such table.
  EXPECT_NE(msi_.QueryPackage(package, "SELECT * FROM  `MsiAssembly`", rows), kSuccess);
  // A path that does not exist fails when the database is opened.
  EXPECT_NE(msi_.QueryPackage(package + ".missing", "SELECT * FROM `Property`", rows), kSuccess);
}

}  // namespace
}  // namespace qv::platform::win32
