// A wizard built with the builder from tests/e2e/setups/wizard and clicked through from
// the keyboard under wine64: pages in turn, a licence read to its end before it can be
// accepted, a name typed into a bound edit, a check box that a field rule ties to Next,
// Back, a non-modal progress page whose bar moves while a worker searches, message
// boxes, and a cancel that is first taken back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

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
    // Enough folders for the search to report for a few seconds.
    const std::filesystem::path tree = Wine::Get().HostPath("C:\\qv-e2e\\tree");
    if (!std::filesystem::exists(tree / "79" / "49" / "9"))
      for (int a = 0; a < 80; ++a)
        for (int b = 0; b < 50; ++b)
          for (int c = 0; c < 10; ++c)
            std::filesystem::create_directories(tree / std::to_string(a) / std::to_string(b) / std::to_string(c));
  }
  static std::string Result() { return Wine::Get().HostPath("C:\\qv-e2e\\wizard.txt"); }

  // Waits for a page (or message box) to be the only one on the screen, then types and
  // presses. A page that never comes ends the test: the keys after it would go nowhere.
  static ::testing::AssertionResult At(const std::string& title, const std::vector<std::string>& keys,
                                       const std::string& typed = "") {
    const bool page = title.rfind(kPages, 0) == 0;
    std::string window = WaitUntilAlone(title, page ? kPages : title, kWait);
    if (window.empty()) {
      const std::string shot = "/tmp/qv-e2e-wizard-failed.png";
      RunProcess({"import", "-silent", "-window", "root", shot}, "", 20);
      return ::testing::AssertionFailure() << "never alone on the screen: " << title << " (the screen: " << shot << ")";
    }
    if (!typed.empty()) TypeText(window, typed);
    for (const auto& key : keys) PressKey(window, key);
    return ::testing::AssertionSuccess();
  }

  // Looks at the progress page while the search runs and gathers the different fills of
  // its bar. Rows below the caption hold only the bar in blue.
  static std::set<int> BarFills() {
    std::set<int> fills;
    std::string window = WaitForWindow(Page("Installing"), kWait);
    if (window.empty()) return fills;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWait);
    while (std::chrono::steady_clock::now() < deadline && !FindWindows(Page("Installing"), true).empty()) {
      Screenshot shot = CaptureWindow(window);
      if (shot.rgb.empty()) break;
      if (int fill = shot.BluePixels(shot.height / 5, shot.height); fill > 0) fills.insert(fill);
    }
    return fills;
  }
  static size_t BarFillsSeen() { return BarFills().size(); }

  ScratchFolder scratch;
};

TEST_F(WizardE2E, ThroughThePagesWithTheKeyboard) {
  Process setup = Wine::Get().Start(scratch / "wizard.exe", {});
  ASSERT_TRUE(At(Page("Welcome"), {"Return"}));
  // The licence box stays off until the text has been scrolled to its end; then ticking
  // it turns Next on.
  ASSERT_TRUE(At(Page("Licence"), {"alt+a", "ctrl+End", "alt+a", "alt+n"}));
  // The name edit has the focus with its text selected: typing replaces it. Next stays
  // off until the box is checked.
  ASSERT_TRUE(At(Page("Details"), {"alt+i", "Return"}, "Ann Smith"));
  ASSERT_TRUE(At(Page("Ready"), {"alt+b"}));
  ASSERT_TRUE(At(Page("Details"), {"Return"}));
  // Back kept the focus on Ready: Next by its mnemonic.
  ASSERT_TRUE(At(Page("Ready"), {"alt+n"}));
  EXPECT_GE(BarFillsSeen(), 2u) << "the progress bar did not move while the search reported";
  ASSERT_TRUE(At(kMessageBox, {"Return"}));
  ProcessResult r = setup.Wait(kWait);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string result = ReadHostFile(Result());
  EXPECT_NE(result.find("name=Ann Smith agreed=TRUE accepted=TRUE wizard=NEXT\r\n"), std::string::npos) << result;
  EXPECT_NE(result.find("answer=OK"), std::string::npos) << result;
  EXPECT_EQ(result.find("progress window shown=0 "), std::string::npos) << result;
}

TEST_F(WizardE2E, EscapeAsksBeforeCancelling) {
  Process setup = Wine::Get().Start(scratch / "wizard.exe", {});
  ASSERT_TRUE(At(Page("Welcome"), {"Escape"}));
  ASSERT_TRUE(At(kMessageBox, {"n"}));
  ASSERT_TRUE(At(Page("Welcome"), {"Escape"}));
  ASSERT_TRUE(At(kMessageBox, {"y"}));
  ProcessResult r = setup.Wait(kWait);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 3) << r.output;
  EXPECT_EQ(ReadHostFile(Result()), "cancelled wizard=CANCEL\r\n");
}

}  // namespace
}  // namespace qv::e2e
