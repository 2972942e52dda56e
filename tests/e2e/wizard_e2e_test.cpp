// A wizard built with the builder from tests/e2e/setups/wizard and clicked through from
// the keyboard under wine64: pages in turn, a name typed into a bound edit, a check box
// that a field rule ties to Next, Back, a non-modal progress page while a worker
// searches, message boxes, and a cancel that is first taken back.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/wine_harness.h"

namespace qv::e2e {
namespace {

constexpr int kWait = 60;  // seconds for a page to come; wine on a busy machine is slow
const std::string kPages = "^Wizard Test - ";
const std::string kMessageBox = "^Wizard Test( - Quorvane Wizard)?$";

std::string Page(const std::string& name) { return kPages + name + " - "; }

class WizardE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ProcessResult built = RunProcess({HostBin() + "/qvbuild", "build",
                                      std::string(QV_SOURCE_DIR) + "/tests/e2e/setups/wizard/setup.qvs", "--engine",
                                      Win64Bin() + "/quorvane.exe", "--zel", Win64Bin() + "/zel.lib", "--out",
                                      scratch / "wizard"},
                                     scratch.Path(), 60);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    std::error_code ignored;
    std::filesystem::create_directories(Wine::Get().HostPath("C:\\qv-e2e"), ignored);
    std::filesystem::remove(Result(), ignored);
  }
  static std::string Result() { return Wine::Get().HostPath("C:\\qv-e2e\\wizard.txt"); }

  // Waits for a page (or message box) to be the only one on the screen, then presses.
  static void At(const std::string& title, const std::vector<std::string>& keys, const std::string& typed = "") {
    const bool page = title.rfind(kPages, 0) == 0;
    std::string window = WaitUntilAlone(title, page ? kPages : title, kWait);
    ASSERT_FALSE(window.empty()) << "never alone on the screen: " << title;
    if (!typed.empty()) TypeText(window, typed);
    for (const auto& key : keys) PressKey(window, key);
  }

  ScratchFolder scratch;
};

TEST_F(WizardE2E, ThroughThePagesWithTheKeyboard) {
  Process setup = Wine::Get().Start(scratch / "wizard.exe", {});
  At(Page("Welcome"), {"Return"});
  // The name edit has the focus with its text selected: typing replaces it. Next stays
  // off until the box is checked.
  At(Page("Details"), {"alt+i", "Return"}, "ann smith");
  At(Page("Ready"), {"alt+b"});
  At(Page("Details"), {"Return"});
  // Back kept the focus on Ready: Next by its mnemonic.
  At(Page("Ready"), {"alt+n"});
  At(kMessageBox, {"Return"});
  ProcessResult r = setup.Wait(kWait);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string result = ReadHostFile(Result());
  EXPECT_NE(result.find("name=ann smith agreed=TRUE wizard=NEXT\r\n"), std::string::npos) << result;
  EXPECT_NE(result.find("answer=OK"), std::string::npos) << result;
  EXPECT_EQ(result.find("progress window shown=0 "), std::string::npos) << result;
}

TEST_F(WizardE2E, EscapeAsksBeforeCancelling) {
  Process setup = Wine::Get().Start(scratch / "wizard.exe", {});
  At(Page("Welcome"), {"Escape"});
  At(kMessageBox, {"n"});
  At(Page("Welcome"), {"Escape"});
  At(kMessageBox, {"y"});
  ProcessResult r = setup.Wait(kWait);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 3) << r.output;
  EXPECT_EQ(ReadHostFile(Result()), "cancelled wizard=CANCEL\r\n");
}

}  // namespace
}  // namespace qv::e2e
