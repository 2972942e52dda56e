/*
 * Runs built setups end to end on simulated Windows and checks the reports that come back.
 * PutSetup writes the engine image with its script, the support archive and the archive component
 * into a host folder, and Run, RunCycle or Carry copy them into a fresh simulated machine, run
 * them, and diff the machine. Each test makes its own TempRoot, so separate runs share no host
 * files. The one exception is deliberate: the saved-machine test passes the first run's saved
 * folder to the second run. The parser tests check ParseAnswerFile and ParseArguments directly,
 * without a run.
 */
#include "tools/qvsandbox/sandbox_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/sim/sim_test_root.h"
#include "support/pe_fixture.h"
#include "support/script_builder.h"
#include "zel/zip_writer.h"

namespace qv::sandbox {
namespace {

namespace fs = std::filesystem;
using testing::ScriptLine;

// The temporary stream is closed at the end of the statement, so the file is complete before a run
// reads it; binary mode keeps the image and script bytes from newline translation.
void WriteHost(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A setup as the builder leaves it: the engine image with the script, the support
// archive (with the dialogs given, by file name) and the archive component beside it.
std::string PutSetup(const fs::path& folder, const std::vector<ScriptLine>& lines,
                     const std::map<std::string, std::string>& support = {}) {
  const std::string script = script::WriteScript(testing::BuildScript(lines, "Sandbox Test"));
  WriteHost(folder / "setup.exe", testing::MakePeImage({{".text", 0x400}, {".rsrc", 0x200}}) + script);
  std::string archive;
  zel::ZipWriter writer(zel::MakeMemorySink(archive), {});
  writer.AddBytes("readme.txt", "support");
  for (const auto& [name, bytes] : support) writer.AddBytes(name, bytes);
  writer.Finish();
  // Named after the setup's stem plus .res, which is the name SandboxMachine looks for beside the
  // setup: setup.exe gives setup.res.
  WriteHost(folder / "setup.res", archive);
  // zel.lib is one of the fixed names SandboxMachine copies; setup.bmp, data and offline are not
  // written here, and CopyIn skips a path that is neither a folder nor a regular file.
  WriteHost(folder / "zel.lib", testing::MakePeImage({{".text", 0x200}}, false, 2, true));
  // This host path becomes Options::setup, and its parent folder is where the companion files are
  // looked for.
  return (folder / "setup.exe").string();
}

// Matches whole lines exactly, so expected report lines must use the report's own case and
// spacing, such as upper-cased paths.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Sandbox, ReportsWhatASetupChangesOnEachSimulatedWindows) {
  platform::sim::testing::TempRoot host;
  Options o;
  o.setup = PutSetup(host.Path(), {{"Set Variable", {"NATIVE_ENGINE", "TRUE"}},
                                   {"Create Folder", {"C:\\App\\$NAME$"}},
                                   {"Set Environment", {"QV_HOME", "C:\\App", "0", "2", "FALSE", "FALSE"}},
                                   {"Reboot Computer"}});
  // Properties joins these with spaces after the quoted program. With no answer file the run also
  // gets /s and /l=<trace>, and $NAME$ in the script becomes Given.
  o.properties = {"NAME=Given"};
  // The same Options go to each Windows; every Run builds a new SandboxMachine, and with no
  // machine folder each run starts empty.
  for (const char* os : {"98", "xp", "7"}) {
    o.os = os;
    const Report r = sandbox::Run(o, *ProfileOf(o));
    EXPECT_EQ(r.exitCode, 0) << os;
    // C:\App did not exist before, so it is reported as created along with its subfolder.
    EXPECT_TRUE(Has(r.changes, "+ folder C:\\APP (folder)")) << os;
    EXPECT_TRUE(Has(r.changes, "+ folder C:\\APP\\GIVEN (folder)")) << os;
    // Reboot Computer is counted as the restart requests after the run minus those before it,
    // which gives one here.
    EXPECT_EQ(r.restartsRequested, 1u) << os;
    // Windows 98 keeps no environment in the registry.
    EXPECT_EQ(r.environment, std::string(os) == "98" ? std::vector<std::string>{}
                                                     : std::vector<std::string>{"+ user \"QV_HOME\"=\"C:\\\\App\""})
        << os;
    // ASSERT stops the case here so front() and back() are never read from an empty trace.
    ASSERT_FALSE(r.trace.empty()) << os;
    EXPECT_EQ(r.trace.front(), "<Quorvane>") << os;
    EXPECT_EQ(r.trace.back(), "</Quorvane>") << os;
    const std::string json = ReportJson(o, r);
    EXPECT_NE(json.find("\"exitCode\": 0"), std::string::npos) << json;
    // JSON doubles each backslash, so the C++ literal needs four per path separator.
    EXPECT_NE(json.find("\"+ folder C:\\\\APP\\\\GIVEN (folder)\""), std::string::npos) << json;
  }
}

TEST(Sandbox, ACycleFindsWhatTheRemovalLeaves) {
  // A native product that removes itself when the installed-programs list asks; with
  // LEFTOVER it writes a file no uninstall log knows.
  auto product = [](bool leftover) {
    // Only the removal's command line carries REMOVE=TRUE, because UninstallCommand only picks an
    // entry whose UninstallString contains it. The install therefore skips the If block and
    // creates C:\Product\Data.
    std::vector<ScriptLine> lines = {{"Set Variable", {"NATIVE_ENGINE", "TRUE"}},
                                     {"Set Variable", {"DELAYUNTIL_APPLYCHANGES", "TRUE"}},
                                     {"If", {"REMOVE", "0", "TRUE", "FALSE"}},
                                     {"Apply Changes", {"", "RESULT", "FALSE", "TRUE"}},
                                     {"Terminate Install"},
                                     {"End"},
                                     {"Create Folder", {"C:\\Product\\Data"}},
                                     {"Apply Changes", {"", "RESULT", "TRUE", "FALSE"}}};
    // Written after the last Apply Changes and recorded in no uninstall log, so the removal cannot
    // take it away and it has to show up as residue.
    if (leftover) lines.push_back({"Write to Text File", {"C:\\leftover.txt", "written outside the log", "FALSE"}});
    return lines;
  };
  for (bool leftover : {false, true}) {
    platform::sim::testing::TempRoot host;
    Options o;
    o.setup = PutSetup(host.Path(), product(leftover));
    // The residue is the diff from before the install to after the restart that follows the
    // removal, minus the uninstall logs and the Classes\Applications mark. A clean product
    // therefore leaves nothing.
    const CycleReport c = RunCycle(o, *ProfileOf(o));
    EXPECT_EQ(c.install.exitCode, 0);
    ASSERT_TRUE(c.removed) << "the install recorded no installed-programs entry";
    // RunCycle takes the quoted part of this command as the program and passes the trimmed rest as
    // its arguments.
    EXPECT_NE(c.uninstallCommand.find("REMOVE=TRUE MODIFY=FALSE"), std::string::npos) << c.uninstallCommand;
    EXPECT_TRUE(Has(c.removal.changes, "- folder C:\\PRODUCT\\DATA (folder)"));
    if (leftover)
      EXPECT_EQ(c.residue, (std::vector<std::string>{"+ file C:\\LEFTOVER.TXT (attributes 32, 25 bytes)"}));
    else
      EXPECT_EQ(c.residue, std::vector<std::string>{}) << CycleText(o, c);
  }
}

TEST(Sandbox, AnswerFilesAreReadStrictly) {
  AnswerFile a;
  std::string error;
  // The file packs in several cases: a value with ';', a ticked label, a menu answer, a section
  // repeated in other case, and a '*' message-box rule.
  ASSERT_TRUE(ParseAnswerFile("; comment\n[Folder]\ntype FolderEdit = D:\\Apps;x ; kept to here\n"
                              "tick = &Samples\nmenu Tree = Samples: Will be installed\npress = Next\n"
                              "[folder]\n[Message Boxes]\noverwrite = No to All\n* = yes\n",
                              a, error))
      << error;
  // Section names are compared without case, so [Folder] and [folder] both land under FOLDER as
  // two showings; the second showing holds no answers.
  ASSERT_EQ(a.pages["FOLDER"].size(), 2u) << "a section given twice answers two showings";
  const PageAnswer& first = a.pages["FOLDER"][0];
  // The type, tick and menu lines are the three actions; press is kept apart in its own field.
  ASSERT_EQ(first.actions.size(), 3u);
  // A ';' inside the value stays, while " ; kept to here" is dropped as a comment.
  EXPECT_EQ(first.actions[0].value, "D:\\Apps;x");
  // A menu answer is split at ": " into the tree node, kept as value, and the menu item, kept as
  // item.
  EXPECT_EQ(first.actions[2].value, "Samples");
  EXPECT_EQ(first.actions[2].item, "Will be installed");
  EXPECT_EQ(first.press, "Next");
  ASSERT_EQ(a.boxes.size(), 2u);
  EXPECT_EQ(a.boxes[0].match, "overwrite");
  EXPECT_EQ(a.boxes[0].code, 9);
  // The '*' rule is stored with an empty match.
  EXPECT_EQ(a.boxes[1].match, "");
  EXPECT_EQ(a.boxes[1].code, 6);

  // Each broken file must be refused, and its error must contain this text, which names the line
  // of the first fault.
  const struct {
    const char* file;
    const char* error;
  } wrong[] = {
      {"press = Next\n", "line 1: an answer before the first [section]"},
      {"[a]\nclick = Next\n", "line 2: unknown verb click"},
      {"[a]\ntype = x\n", "line 2: type CONTROL = TEXT"},
      {"[a]\nmenu Tree = Samples\n", "line 2: menu TREE = NODE: MENU ITEM"},
      {"[message boxes]\nx = Maybe\n", "line 2: not a button of a message box: Maybe"},
      {"[a\n", "line 1: a section needs its closing ]"},
      {"[a]\njust words\n", "line 2: expected NAME = VALUE"},
  };
  for (const auto& w : wrong) {
    // A new AnswerFile for each case, so no partial parse carries over into the next one.
    AnswerFile ignored;
    EXPECT_FALSE(ParseAnswerFile(w.file, ignored, error)) << w.file;
    EXPECT_NE(error.find(w.error), std::string::npos) << error;
  }
}

// A page with an edit bound to NAME, and Next as its default button when `withDefault`
// (greyed when `greyed`).
std::string AskPage(bool withDefault, bool greyed = false) {
  // Enabled = False is written inside btnNext only, so Cancel stays usable on a greyed page; the
  // greyed case falls back to Cancel.
  return std::string("object Ask: TForm\n  Caption = 'Ask'\n  ClientWidth = 400\n  ClientHeight = 300\n") +
         "  object edtName: TEdit\n    Hint = 'NAME'\n  end\n"
         "  object btnNext: TButton\n    Caption = '&Next >'\n    Tag = 1\n" +
         (withDefault ? "    Default = True\n" : "") + (greyed ? "    Enabled = False\n" : "") +
         "  end\n  object btnCancel: TButton\n    Caption = 'Cancel'\n    Tag = 3\n  end\nend\n";
}

TEST(Sandbox, TheWizardIsAnsweredFromTheFile) {
  // The page is shown twice inside a Wizard Loop, and a cancelled wizard stops the script.
  // Otherwise the folder name $NAME$-$ANSWER$ records both the typed name and the message box's
  // button.
  const std::vector<ScriptLine> lines = {{"Set Variable", {"NATIVE_ENGINE", "TRUE"}},
                                         {"Set Variable", {"NAME", "none"}},
                                         {"Wizard Loop"},
                                         {"Display Dialog", {"ask", "WIZARD", "TRUE", "", "", ""}},
                                         {"Display Dialog", {"ask", "WIZARD", "TRUE", "", "", ""}},
                                         {"End"},
                                         {"If", {"WIZARD", "0", "CANCEL", "FALSE"}},
                                         {"Terminate Install"},
                                         {"End"},
                                         {"MessageBox", {"Sandbox", "Are you sure?", "1", "4", "ANSWER"}},
                                         {"Create Folder", {"C:\\App\\$NAME$-$ANSWER$"}}};
  const struct {
    const char* name;
    bool withDefault;
    bool greyed;
    const char* answers;
    const char* folder;  // what the run created; empty for nothing
    // Each line must appear as a whole line of the report text; lines beginning with "    !"
    // record what the simulated user could not do.
    std::vector<std::string> path;
  } cases[] = {
      {"typed on each showing, a box answered", true, false,
       "[ask]\ntype edtName = First\n[ask]\ntype edtName = Second\n[message boxes]\nsure = No\n",
       "+ folder C:\\APP\\SECOND-NO (folder)",
       {"ask \"Ask - Quorvane Wizard\"; typed \"First\" into edtName -> Next >", "ask \"Ask - Quorvane Wizard\"; typed \"Second\" into edtName -> Next >",
        "message box \"Sandbox\": \"Are you sure?\" -> No"}},
      {"default buttons only", true, false, "", "+ folder C:\\APP\\NONE-YES (folder)",
       {"ask \"Ask - Quorvane Wizard\" -> Next >", "ask \"Ask - Quorvane Wizard\" -> Next >",
        "message box \"Sandbox\": \"Are you sure?\"; the default button -> Yes"}},
      {"a page without a default button is given up", false, false, "", "",
       {"ask \"Ask - Quorvane Wizard\" -> (closed)", "    ! no default button: Cancel was pressed"}},
      {"a button that is not there", true, false, "[ask]\npress = Finish\n", "",
       {"ask \"Ask - Quorvane Wizard\" -> (closed)", "    ! no button Finish: Cancel was pressed"}},
      {"a greyed button leaves the page up until the user gives up", true, true, "[ask]\npress = btnNext\n", "",
       {"ask \"Ask - Quorvane Wizard\" -> Next >", "    ! click refused: the control is disabled",
        "    ! the page stayed after the answer: Cancel was pressed"}},
  };
  for (const auto& c : cases) {
    platform::sim::testing::TempRoot host;
    Options o;
    // The dialog travels in the support archive and is rebuilt for each case, so the default and
    // greyed settings can differ.
    o.setup = PutSetup(host.Path(), lines, {{"ask.dfm", AskPage(c.withDefault, c.greyed)}, {"ask.dfm.zelf", ""}});
    // Every case gets an answer file, even an empty one, so the run has no /s and r.wizard is
    // true.
    o.answers = (fs::path(host.Path()) / std::string("answers.txt")).string();
    WriteHost(o.answers, c.answers);
    const Report r = sandbox::Run(o, *ProfileOf(o));
    EXPECT_TRUE(r.wizard);
    const std::string text = ReportText(o, r);
    for (const std::string& line : c.path) EXPECT_NE(text.find(line + "\n"), std::string::npos) << c.name << "\n" << text;
    // An empty folder means nothing under C:\APP may change: a cancelled wizard ends before Create
    // Folder.
    if (*c.folder)
      EXPECT_TRUE(Has(r.changes, c.folder)) << c.name << "\n" << text;
    else
      EXPECT_TRUE(std::none_of(r.changes.begin(), r.changes.end(),
                               [](const std::string& l) { return l.find("C:\\APP") != std::string::npos; }))
          << c.name << "\n" << text;
  }
}

TEST(Sandbox, ASavedMachineIsTheStartOfTheNextRun) {
  platform::sim::testing::TempRoot host;
  const fs::path saved = fs::path(host.Path()) / std::string("machine");
  const fs::path one = fs::path(host.Path()) / "one", two = fs::path(host.Path()) / "two";
  fs::create_directories(one);
  fs::create_directories(two);
  Options first;
  first.setup = PutSetup(one, {{"Set Variable", {"NATIVE_ENGINE", "TRUE"}}, {"Create Folder", {"C:\\App\\One"}}});
  first.os = "xp";
  first.bits = "32";
  // Save runs after the checks, so the folder holds both C:\App\One and the xp, 32-bit Windows
  // options.
  first.save = saved.string();
  const Report made = sandbox::Run(first, *ProfileOf(first));
  EXPECT_EQ(made.exitCode, 0);
  EXPECT_TRUE(Has(made.changes, "+ folder C:\\APP\\ONE (folder)")) << ReportText(first, made);

  Options second;
  second.setup = PutSetup(two, {{"Set Variable", {"NATIVE_ENGINE", "TRUE"}}, {"Create Folder", {"C:\\App\\Two"}}});
  second.machine = saved.string();
  second.user = "standard";
  std::string error;
  // LoadSavedWindows knows a flag was given only from `arguments`, so --user is both set in
  // Options and named here, as a parsed command line would leave it.
  ASSERT_TRUE(LoadSavedWindows(second, {"--user", "standard"}, error)) << error;
  EXPECT_EQ(second.os, "xp") << "the Windows it was saved with";
  EXPECT_EQ(second.bits, "32");
  EXPECT_EQ(second.user, "standard") << "the command line's own options go over it";
  // C:\App\One was made by the first run, so finding it shows that the saved root was copied in
  // before this run.
  second.mustExist = {"C:\\App\\One", "C:\\App\\Two"};
  const Report r = sandbox::Run(second, *ProfileOf(second));
  EXPECT_EQ(r.failedChecks, std::vector<std::string>{}) << ReportText(second, r);
  // The diff starts from this run's own snapshot, which already holds C:\APP and C:\APP\ONE, so
  // only Two appears.
  EXPECT_EQ(r.changes, (std::vector<std::string>{"+ folder C:\\APP\\TWO (folder)"})) << ReportText(second, r);

  Options none;
  none.machine = (fs::path(host.Path()) / std::string("nothing")).string();
  EXPECT_FALSE(LoadSavedWindows(none, {}, error));
  EXPECT_NE(error.find("no saved machine"), std::string::npos) << error;
}

TEST(Sandbox, ChecksFailTheRunWhenTheyDoNotHold) {
  platform::sim::testing::TempRoot host;
  Options o;
  o.setup = PutSetup(host.Path(), {{"Set Variable", {"NATIVE_ENGINE", "TRUE"}},
                                   {"Create Folder", {"C:\\App"}},
                                   {"Write Registry", {"0", "2", "Software\\Sandbox", "Value", "1", "TRUE", "FALSE"}},
                                   {"Apply Changes", {"", "RESULT", "TRUE", "FALSE"}}});
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> failures;
  } cases[] = {
      {"no checks", {}, {}},
      {"paths that hold", {"--exists", "C:\\App", "--exists", "HKLM\\Software\\Sandbox", "--absent", "C:\\Other"}, {}},
      {"paths that do not hold",
       {"--exists", "C:\\Other", "--absent", "C:\\App", "--absent", "HKEY_LOCAL_MACHINE\\SOFTWARE\\SANDBOX"},
       {"missing: C:\\Other", "present: C:\\App", "present: HKEY_LOCAL_MACHINE\\SOFTWARE\\SANDBOX"}},
      {"another exit code", {"--expect-exit", "3"}, {"exit code 0, expected 3"}},
      {"the exit code that came", {"--expect-exit", "0", "--no-runtime-error"}, {}},
  };
  for (const auto& c : cases) {
    // A copy for each case, so flags parsed for one case do not leak into the next.
    Options checked = o;
    std::string error;
    ASSERT_TRUE(ParseArguments(c.arguments, checked, error)) << error;
    // For a single run the failures are report.failedChecks in order: the exit-code check, then
    // missing paths, then present paths.
    const Outcome out = Carry(checked, *ProfileOf(checked));
    EXPECT_EQ(out.failures, c.failures) << c.name << "\n" << out.text;
  }
  // Without NATIVE_ENGINE, Apply Changes is the Windows Installer engine's, which this
  // engine does not have yet: the script stops with a runtime error.
  Options stopped;
  stopped.setup = PutSetup(host.Path(), {{"Apply Changes", {"", "RESULT", "TRUE", "FALSE"}}});
  stopped.noRuntimeError = true;
  // With noRuntimeError, each text found between <RuntimeError> tags in the trace becomes one
  // failure; no exit code is expected, so only that one failure is listed.
  const Outcome out = Carry(stopped, *ProfileOf(stopped));
  ASSERT_EQ(out.failures.size(), 1u) << out.text;
  EXPECT_TRUE(out.failures[0].starts_with("runtime error: ")) << out.failures[0];
  EXPECT_NE(out.text.find("runtime errors (1):"), std::string::npos) << out.text;
}

TEST(Sandbox, OptionsDescribeTheWindows) {
  const struct {
    std::vector<std::string> arguments;
    const char* windows;  // empty: refused
  } cases[] = {
      {{}, "7 SP1, 64-bit, admin (elevated), language 1033, code page 1252"},
      {{"--os", "xp", "--bits", "32", "--sp", "2"}, "xp SP2, 32-bit, admin, language 1033, code page 1252"},
      {{"--os", "vista", "--elevated", "no"}, "vista SP2, 64-bit, admin (not elevated), language 1033, code page 1252"},
      {{"--language", "0x0419"}, "7 SP1, 64-bit, admin (elevated), language 1049, code page 1251"},
      {{"--language", "1041", "--user", "standard"}, "7 SP1, 64-bit, standard, language 1041, code page 932"},
      {{"--process", "64"}, "7 SP1, 64-bit, admin (elevated), language 1033, code page 1252, engine as a 64-bit program"},
      {{"--os", "10", "--user", "standard"}, "10, 64-bit, standard, language 1033, code page 1252"},
      {{"--bits", "32", "--process", "64"}, ""},
  };
  for (const auto& c : cases) {
    Options o;
    std::string error;
    ASSERT_TRUE(ParseArguments(c.arguments, o, error)) << error;
    const auto profile = ProfileOf(o);
    // ProfileOf gives nothing for options that describe no Windows, and an empty expected text
    // stands for that refusal.
    EXPECT_EQ(profile ? WindowsText(*profile, o) : "", c.windows);
  }
  // Each of these must be refused by ParseArguments itself, before any profile is made.
  for (const std::vector<std::string>& wrong :
       std::vector<std::vector<std::string>>{{"--os", "2000"}, {"--codepage", "1250"}, {"--sp"}, {"--what", "x"}, {"=x"}}) {
    Options o;
    std::string error;
    EXPECT_FALSE(ParseArguments(wrong, o, error)) << wrong[0];
  }
}

}  // namespace
}  // namespace qv::sandbox
