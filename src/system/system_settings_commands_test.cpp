/*
 * Tests the system-settings commands against simulated machines built from OS profiles. Each test
 * builds a Machine that registers the commands on a command fixture, runs commands by name with
 * text parameters, and reads back the variables they store or the run state they leave (target
 * platform, registry view, file redirection). Profiles are copied and adjusted through With, and
 * table-driven cases pair a profile or input with the expected answer text. Registry values,
 * files, drives and faults are planted through the fixture's simulated machine between runs, so
 * each check sees the state set before it.
 */
#include "system/system_settings_commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/text.h"
#include "support/command_fixture.h"
#include "system/system_info.h"

namespace qv::system {
namespace {

namespace sim = platform::sim;
namespace profiles = sim::profiles;
using platform::RegRoot;
using platform::RegValue;
using platform::RegView;
using sim::Account;
using sim::Bits;
using sim::OsProfile;

// A machine of the profile with the six commands registered.
class Machine {
 public:
  // The fixture owns the simulated machine, the variable store and the run state; registering in
  // the constructor makes every command available before any helper runs.
  explicit Machine(OsProfile profile) : f(std::move(profile)) { RegisterSystemSettingsCommands(f.table); }

  // Always writes to a variable named RESULT and reads it back, so a setting number maps straight
  // to its answer text; an unknown number gives an empty text, not an error.
  std::string Setting(const std::string& number) {
    f.Run("Get System Settings", {"RESULT", number});
    return f.store.Get("RESULT");
  }
  // The flag goes through as raw text, so tests can feed "true", "-1" or "" and see how the
  // command interprets it.
  std::string Level(const std::string& flag) {
    f.Run("Get OS or SP Level", {"RESULT", flag});
    return f.store.Get("RESULT");
  }
  // The folder number is sent as decimal text and the all-users flag as "TRUE" or "FALSE"; the
  // folder comes back with its trailing backslash, or empty.
  std::string Folder(int number, bool allUsers) {
    f.Run("Get Folder Location", {"RESULT", std::to_string(number), allUsers ? "TRUE" : "FALSE"});
    return f.store.Get("RESULT");
  }
  void WriteString(RegRoot root, const std::string& key, const std::string& name, const std::string& text,
                   RegView view = RegView::Default) {
    // The key is created before the write so the value has somewhere to go; passing a view lets a
    // test plant a value in only the 32-bit or only the 64-bit registry.
    f.Machine().SimReg().CreateKey(root, key, view);
    f.Machine().SimReg().WriteValue(root, key, name, RegValue::String(text), view);
  }
  // Always writes to LocalMachine in the default view; web-server tests use it to plant the
  // integer version values.
  void WriteDword(const std::string& key, const std::string& name, uint32_t value) {
    f.Machine().SimReg().CreateKey(RegRoot::LocalMachine, key, RegView::Default);
    f.Machine().SimReg().WriteValue(RegRoot::LocalMachine, key, name, RegValue::Dword(value), RegView::Default);
  }

  testing::CommandFixture f;
};

// Takes the profile by value, so the named preset is left untouched and each case gets its own
// modified copy.
OsProfile With(OsProfile p, const std::function<void(OsProfile&)>& change) {
  change(p);
  return p;
}

// "Service Pack 10" tests that 10 is tried before 1 and found first. "6a" gives 6 because only 1
// to 10 are searched for. " A " and the empty text contain none of them, giving 0.
TEST(SystemInfo, ServicePackNumberIsTheLargestNumberTheTextNames) {
  struct Case {
    const char* text;
    int number;
  } cases[] = {{"Service Pack 1", 1}, {"Service Pack 10", 10}, {"Service Pack 6a", 6}, {" A ", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(ServicePackNumber(c.text), c.number) << c.text;
}

TEST(SystemSettingsCommands, OsLevelFollowsFamilyVersionServicePackAndServerFlag) {
  // Starts from a 7 SP1 profile and rewrites the version fields. Product type 3 makes the machine
  // a server and 1 a workstation, since the server flag is any type other than workstation.
  auto nt = [](uint32_t major, uint32_t minor, const char* sp, bool server) {
    return With(profiles::Windows7Sp1(), [=](OsProfile& p) {
      p.version.major = major;
      p.version.minor = minor;
      p.version.servicePackText = sp;
      p.version.productType = server ? 3 : 1;
    });
  };
  // Builds the 9x build value with 0x04 in the top byte, the minor in the next byte and the build
  // in the low word. For example, minor 90 with build 3000 gives 0x04000000 | 0x5A0000 | 0x0BB8 =
  // 0x045A0BB8.
  auto nine = [](uint32_t minor, uint32_t build) {
    return With(profiles::Windows98(), [=](OsProfile& p) {
      p.version.minor = minor;
      p.version.build = 0x04000000u | minor << 16 | build;
    });
  };
  struct Case {
    OsProfile profile;
    const char* level;
  } cases[] = {
      {profiles::Windows98(), "98"},
      {profiles::Windows98Se(), "98SE"},
      {nine(0, 950), "95"},
      {nine(90, 3000), "ME"},
      {nt(4, 0, "Service Pack 6", false), "NT4"},
      {nt(5, 0, "Service Pack 4", false), "2000"},
      {profiles::WindowsXpSp3(), "XP"},
      {profiles::WindowsXpSp3(Bits::k64), "2003"},
      {profiles::WindowsVistaSp2(), "VISTA"},
      {profiles::WindowsServer2008(), "2008"},
      // The first Server 2008 build had no service pack yet: it counts as Vista.
      {nt(6, 0, "", true), "VISTA"},
      {profiles::Windows7Sp1(), "SEVEN"},
      {nt(6, 1, "Service Pack 1", true), "2008R2"},
      {profiles::Windows8(), "UNKNOWN"},
      {nt(10, 0, "", false), "UNKNOWN"},
  };
  // Each case gets a fresh machine, so no registry or store state leaks between profiles;
  // SCOPED_TRACE names the profile on a failure.
  for (auto& c : cases) {
    SCOPED_TRACE(c.profile.name);
    Machine m(c.profile);
    EXPECT_EQ(m.Level("TRUE"), c.level);
  }
}

TEST(SystemSettingsCommands, TheLevelFlagIsUpperCasedAndAnythingElseAsksForTheServicePack) {
  // The service pack is set to 10 so that the number answer can't be mistaken for a single digit
  // taken from the text.
  Machine m(With(profiles::Windows7Sp1(), [](OsProfile& p) { p.version.servicePackText = "Service Pack 10"; }));
  // "true" counts as TRUE once upper-cased, and "-1" does too; "1" and the empty text both ask for
  // the service-pack number instead.
  EXPECT_EQ(m.Level("true"), "SEVEN");
  EXPECT_EQ(m.Level("-1"), "SEVEN");
  EXPECT_EQ(m.Level("1"), "10");
  EXPECT_EQ(m.Level(""), "10");
  Machine nine(profiles::Windows98Se());
  // "FALSE" asks for the service pack, and the 98 SE profile answers "0".
  EXPECT_EQ(nine.Level("FALSE"), "0");
}

// Each profile with the settings it answers, as pairs of number and value.
struct SettingsCase {
  OsProfile profile;
  std::vector<std::pair<const char*, const char*>> settings;
};

// All settings of one case run on one machine in the listed order; the setting number is reported
// with any mismatch.
void ExpectSettings(std::vector<SettingsCase> cases) {
  for (auto& c : cases) {
    SCOPED_TRACE(c.profile.name);
    Machine m(c.profile);
    for (const auto& [number, value] : c.settings) EXPECT_EQ(m.Setting(number), value) << "setting " << number;
  }
}

TEST(SystemSettingsCommands, MemoryAndScreenTestsHaveTheirSlackAndEitherOrientation) {
  // Memory is set in bytes from whole MiB plus extra KiB: memory(29, 1023) is 29 MiB + 1023 KiB, 1
  // KiB short of 30 MiB.
  auto memory = [](uint64_t mib, uint64_t extraKiB = 0) {
    return With(profiles::Windows7Sp1(), [=](OsProfile& p) {
      p.physicalMemory = (mib << 20) + (extraKiB << 10);
      p.name = std::to_string(mib) + " MiB + " + std::to_string(extraKiB) + " KiB";
    });
  };
  auto screen = [](int w, int h) {
    return With(profiles::Windows7Sp1(), [=](OsProfile& p) {
      p.screenWidth = w;
      p.screenHeight = h;
      p.name = std::to_string(w) + "x" + std::to_string(h);
    });
  };
  // Setting 1 is TRUE at 30 MiB but FALSE at 29 MiB + 1023 KiB, even though that rounds to 30 in
  // setting 84: the threshold test sees the exact size. With ties to even, 2.5 MiB rounds to 2 and
  // 3.5 MiB to 4. 768x1024 passes setting 8 because either orientation counts, while 1023x768
  // fails it.
  ExpectSettings({
      {memory(31), {{"1", "TRUE"}, {"2", "FALSE"}, {"84", "31"}}},
      {memory(30), {{"1", "TRUE"}}},
      {memory(29, 1023), {{"1", "FALSE"}, {"84", "30"}}},
      // Whole MiB are rounded to the nearest, a half to the even neighbour.
      {memory(2, 512), {{"84", "2"}}},
      {memory(3, 512), {{"84", "4"}}},
      // A 32-bit program is told 2 GiB of a bigger memory, which passes the 2 GB test;
      // the MiB figure comes from the extended status.
      {memory(8192), {{"6", "TRUE"}, {"7", "TRUE"}, {"84", "8192"}}},
      {With(profiles::Windows98(), [](OsProfile& p) { p.physicalMemory = 96ull << 20; }),
       {{"2", "TRUE"}, {"3", "FALSE"}, {"84", "96"}}},
      {screen(768, 1024), {{"8", "TRUE"}, {"9", "TRUE"}, {"10", "FALSE"}, {"82", "768"}, {"83", "1024"}}},
      {screen(1023, 768), {{"8", "TRUE"}, {"9", "FALSE"}}},
      {screen(1920, 1440), {{"12", "TRUE"}, {"11", "TRUE"}}},
      {With(profiles::Windows98(), [](OsProfile& p) { p.bitsPerPixel = 16; }),
       {{"13", "TRUE"}, {"14", "TRUE"}, {"15", "FALSE"}, {"16", "FALSE"}}},
      {With(profiles::Windows7Sp1(), [](OsProfile& p) { p.dpi = -1; }), {{"64", "-1"}, {"16", "TRUE"}}},
  });
}

TEST(SystemSettingsCommands, GroupsElevationAndTheUserLevelOrder) {
  // The lambda captures rids by reference; this is fine only because With calls it at once, while
  // the vector is still alive.
  auto groups = [](std::vector<uint32_t> rids, const char* name) {
    return With(profiles::Windows7Sp1(), [&](OsProfile& p) {
      p.builtinGroups = rids;
      p.name = name;
    });
  };
  using namespace platform::builtin_group;
  // The user level follows the fixed order ADMIN, POWER, USER, GUEST, not the order of the group
  // list, so {kUsers, kPowerUsers} gives POWER and an empty list gives ERROR.
  ExpectSettings({
      {groups({kAdministrators, kUsers}, "administrator and user"), {{"0", "TRUE"}, {"63", "ADMIN"}}},
      {groups({kUsers, kPowerUsers}, "power user"), {{"0", "FALSE"}, {"63", "POWER"}}},
      {groups({kUsers}, "user"), {{"63", "USER"}}},
      {groups({kGuests}, "guest"), {{"63", "GUEST"}}},
      {groups({}, "no group"), {{"0", "FALSE"}, {"63", "ERROR"}}},
      // The filtered token of an administrator keeps the group for deny checks, and that
      // counts; the elevation shows the difference.
      {With(profiles::Windows7Sp1(), [](OsProfile& p) { p.elevated = false; }), {{"0", "TRUE"}, {"77", "FALSE"}}},
      {profiles::Windows7Sp1(), {{"77", "TRUE"}}},
      {profiles::WindowsXpSp3(), {{"77", "FALSE"}}},
      {profiles::Windows7Sp1(Bits::k64, Account::kStandardUser), {{"0", "FALSE"}, {"63", "USER"}, {"77", "FALSE"}}},
      // 9x has no accounts: everyone is an administrator.
      {profiles::Windows98(), {{"0", "TRUE"}, {"63", "ADMIN"}, {"77", "FALSE"}}},
  });
}

TEST(SystemSettingsCommands, VersionTestsCompareMajorAndMinorWithoutTheFamily) {
  // 98 passes settings 17 and 20 but fails 18, which XP passes. The version tests compare only
  // major.minor, so 9x's 4.x sits below NT's 5.x whatever the family.
  ExpectSettings({
      {profiles::Windows98(),
       {{"17", "TRUE"}, {"18", "FALSE"}, {"20", "TRUE"}, {"21", "FALSE"}, {"24", "FALSE"}, {"27", "FALSE"}}},
      {profiles::Windows98Se(), {{"21", "TRUE"}, {"22", "FALSE"}}},
      {profiles::WindowsXpSp3(),
       {{"18", "TRUE"}, {"22", "TRUE"}, {"25", "TRUE"}, {"26", "FALSE"}, {"29", "TRUE"}, {"30", "FALSE"},
        {"69", "FALSE"}}},
      {profiles::Windows7Sp1(), {{"26", "TRUE"}, {"69", "TRUE"}, {"79", "TRUE"}, {"68", "FALSE"}, {"76", "FALSE"}}},
      {profiles::WindowsServer2008(), {{"68", "TRUE"}, {"76", "TRUE"}, {"79", "FALSE"}, {"81", "FALSE"}}},
      {With(profiles::WindowsServer2008(), [](OsProfile& p) { p.version.servicePackText = ""; }), {{"76", "FALSE"}}},
      {With(profiles::Windows7Sp1(), [](OsProfile& p) { p.version.productType = 3; }), {{"81", "TRUE"}}},
      {profiles::Windows8(), {{"69", "TRUE"}, {"79", "TRUE"}, {"27", "FALSE"}}},
  });
}

TEST(SystemSettingsCommands, MachineUserAndLanguage) {
  // Setting 60 answers the user name, 61 the computer name and 62 the domain. 1033 is turned into
  // its language name by the system's own lookup.
  ExpectSettings({
      {With(profiles::Windows7Sp1(),
            [](OsProfile& p) {
              p.userName = "Ann";
              p.computerName = "BUILD-07";
              p.userDomain = "BRELMONT";
            }),
       {{"60", "Ann"},
        {"61", "BUILD-07"},
        {"62", "BRELMONT"},
        {"35", "Ann"},
        {"36", ""},
        {"33", "1033"},
        {"34", "English (United States)"},
        {"65", "TRUE"},
        {"75", "AMD64"},
        {"66", "FALSE"},
        {"67", "FALSE"}}},
      {With(profiles::WindowsXpSp3(),
            [](OsProfile& p) {
              // On the XP profile, a 16-character computer name gives an empty setting 61.
              p.uiLanguage = 1031;
              p.tabletPc = true;
              p.computerName = "A-NAME-OF-16-CHS";
            }),
       {{"33", "1031"}, {"34", "German (Germany)"}, {"65", "FALSE"}, {"75", "X86"}, {"66", "TRUE"}, {"61", ""}}},
      // 98 keeps winver.exe in the Windows folder, not in its system folder; it has no
      // domains and no GetNativeSystemInfo.
      {profiles::Windows98(), {{"33", "0"}, {"34", "Language Neutral"}, {"62", ""}, {"75", "X86"}, {"60", "User"}}},
  });
}

TEST(SystemSettingsCommands, VirtualMachines) {
  // Setting 74 is TRUE only when neither VMware nor Virtual PC is detected.
  auto in = [](sim::VirtualMachine vm, const char* name) {
    return With(profiles::Windows7Sp1(), [=](OsProfile& p) {
      p.virtualMachine = vm;
      p.name = name;
    });
  };
  ExpectSettings({
      {in(sim::VirtualMachine::kNone, "real machine"), {{"70", "FALSE"}, {"71", "FALSE"}, {"74", "TRUE"}}},
      {in(sim::VirtualMachine::kVmware, "VMware"), {{"70", "TRUE"}, {"71", "FALSE"}, {"74", "FALSE"}}},
      {in(sim::VirtualMachine::kVirtualPc, "Virtual PC"), {{"70", "FALSE"}, {"71", "TRUE"}, {"74", "FALSE"}}},
  });
}

TEST(SystemSettingsCommands, InternetExplorerByItsFileAndByItsRegistryText) {
  // Each comment gives the IE version that the profile's file or registry text carries. On 98,
  // version 4.72 passes setting 47 but not 46.
  ExpectSettings({
      // shdocvw.dll 6.0.2900.5512
      {profiles::WindowsXpSp3(), {{"37", "TRUE"}, {"52", "TRUE"}, {"72", "FALSE"}}},
      // 4.72.3110.8: 4.01 SP1, not SP2
      {profiles::Windows98(), {{"46", "FALSE"}, {"47", "TRUE"}, {"52", "TRUE"}, {"72", "FALSE"}}},
      // "8.0.7601.17514" by the registry; shdocvw.dll follows the system's version
      {profiles::Windows7Sp1(), {{"37", "TRUE"}, {"72", "TRUE"}, {"78", "TRUE"}, {"85", "FALSE"}}},
      // "9.10.9200.16384": the 10 of IE 10 is compared as a number
      {profiles::Windows8(), {{"85", "TRUE"}}},
  });

  Machine m(profiles::WindowsXpSp3());
  m.f.Machine().SimFiles().RemoveFile("C:\\WINDOWS\\system32\\shdocvw.dll");
  EXPECT_EQ(m.Setting("52"), "FALSE");  // a missing file is 0.0.0.0
  const std::string ie = "SOFTWARE\\Microsoft\\Internet Explorer";
  // With three parts the missing fourth counts as 0, so 7.0.5730 fails setting 72 while
  // 7.0.5730.11 passes. A non-numeric last part also counts as 0: 7.0.5731.x passes and 7.0.5730.x
  // fails.
  m.WriteString(RegRoot::LocalMachine, ie, "Version", "7.0.5730");
  EXPECT_EQ(m.Setting("72"), "FALSE");  // the missing part is 0
  m.WriteString(RegRoot::LocalMachine, ie, "Version", "7.0.5730.11");
  EXPECT_EQ(m.Setting("72"), "TRUE");
  m.WriteString(RegRoot::LocalMachine, ie, "Version", "7.0.5731.x");
  EXPECT_EQ(m.Setting("72"), "TRUE");  // the last part may be anything; it counts as 0
  m.WriteString(RegRoot::LocalMachine, ie, "Version", "7.0.5730.x");
  EXPECT_EQ(m.Setting("72"), "FALSE");
}

TEST(SystemSettingsCommands, WebServerVersionsFromTheSetupKey) {
  Machine m(profiles::Windows7Sp1());
  const std::string key = "SOFTWARE\\Microsoft\\InetStp";
  // Without the InetStp key every web-server test is FALSE; a major version alone is still not
  // enough, because both DWORDs must be readable.
  EXPECT_EQ(m.Setting("58"), "FALSE");  // no web server
  m.WriteDword(key, "MajorVersion", 7);
  EXPECT_EQ(m.Setting("58"), "FALSE");  // no minor version
  m.WriteDword(key, "MinorVersion", 5);
  // 7.5 passes every web-server setting listed here; with minor 0 it still passes 73 but no longer
  // 80.
  for (const char* n : {"53", "54", "55", "56", "57", "58", "73", "80"}) EXPECT_EQ(m.Setting(n), "TRUE") << n;
  m.WriteDword(key, "MinorVersion", 0);
  EXPECT_EQ(m.Setting("73"), "TRUE");
  EXPECT_EQ(m.Setting("80"), "FALSE");
  // A string value written over the major DWORD is not read as a number, so the server counts as
  // absent.
  m.WriteString(RegRoot::LocalMachine, key, "MajorVersion", "8");
  EXPECT_EQ(m.Setting("53"), "FALSE");  // not an integer value
}

TEST(SystemSettingsCommands, ResultVariableIsCreatedInUpperCaseAndOddNumbersGiveNothing) {
  Machine m(profiles::Windows7Sp1());
  // Result names are upper-cased and $ signs around a name are dropped: "memory" becomes MEMORY
  // and "$level$" becomes LEVEL. ListAll lists each name followed by its value.
  m.f.Run("Get System Settings", {"memory", "1"});
  m.f.Run("Get OS or SP Level", {"$level$", "TRUE"});
  std::vector<std::string> list;
  m.f.store.ListAll(list);
  EXPECT_EQ(list, (std::vector<std::string>{"MEMORY", "TRUE", "LEVEL", "SEVEN"}));
  // 86 and -1 are outside the answered settings, so they store an empty text rather than raising.
  EXPECT_EQ(m.Setting("86"), "");
  EXPECT_EQ(m.Setting("-1"), "");
}

// A number that is not one, or a registry version text whose first parts are not
// numbers, ends the run; the command scope is closed all the same.
TEST(SystemSettingsCommands, ConversionFailuresRaiseAndLeaveTheScopeClosed) {
  Machine m(profiles::Windows7Sp1());
  // An x64 target makes the commands switch the view and file redirection. After each raising
  // command the view must be back to Force32 and redirection enabled again.
  m.f.run.targetPlatform = "x64";
  // A non-number in the second part of the registry text raises when setting 72 is asked for,
  // unlike a bad last part, which counts as 0.
  m.WriteString(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Internet Explorer", "Version", "7.x.5730.11");
  struct Case {
    const char* command;
    std::vector<std::string> parameters;
  } cases[] = {{"Get System Settings", {"R", "abc"}},
               {"Get System Settings", {"R", "72"}},
               {"Get Folder Location", {"R", "2x", "FALSE"}}};
  for (const auto& c : cases) {
    EXPECT_NE(m.f.RunError(c.command, c.parameters), "") << c.command << " " << c.parameters[1];
    EXPECT_EQ(m.f.run.registryView, RegView::Force32);
    EXPECT_TRUE(m.f.Machine().SimFiles().RedirectionEnabled());
  }
}

TEST(SystemSettingsCommands, FailedSystemCallsGiveTheirFallbacks) {
  Machine m(profiles::Windows7Sp1());
  // Every registry read and every query of the disk refused.
  m.f.Machine().Faults().Add(sim::FaultRule::On(sim::FaultOp::RegRead | sim::FaultOp::OpenRead, "*",
                                                platform::kErrorAccessDenied));
  // Each refused read gives that setting's fallback: "0" for the language, empty for the owner,
  // and FALSE for the version tests.
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"33", "0"}, {"35", ""}, {"37", "FALSE"}, {"53", "FALSE"}, {"72", "FALSE"}, {"85", "FALSE"}};
  for (const auto& [n, value] : expected) EXPECT_EQ(m.Setting(n), value) << n;
  // Without the registry the shell still knows the program files folder: a setup must
  // not be left with a relative target.
  EXPECT_EQ(m.Folder(20, false), "C:\\Program Files (x86)\\");
  // The boot folder (9), Quick Launch (26) and web root (27) come only from registry values, so
  // with reads refused they are empty, without a backslash.
  EXPECT_EQ(m.Folder(9, false), "");
  EXPECT_EQ(m.Folder(26, false), "");
  EXPECT_EQ(m.Folder(27, false), "");
}

TEST(FolderLocation, ProgramAndCommonFilesFollowTheTargetPlatformOn64BitWindows) {
  struct Case {
    OsProfile profile;
    const char* target;
    const char* programFiles;
    const char* commonFiles;
  } cases[] = {
      {profiles::Windows7Sp1(), "x64", "C:\\Program Files\\", "C:\\Program Files\\Common Files\\"},
      {profiles::Windows7Sp1(), "ia64", "C:\\Program Files\\", "C:\\Program Files\\Common Files\\"},
      {profiles::Windows7Sp1(), "Win32", "C:\\Program Files (x86)\\", "C:\\Program Files (x86)\\Common Files\\"},
      {profiles::Windows7Sp1(Bits::k32), "x64", "C:\\Program Files\\", "C:\\Program Files\\Common Files\\"},
      {profiles::WindowsXpSp3(Bits::k64), "x64", "C:\\Program Files\\", "C:\\Program Files\\Common Files\\"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.profile.name + " " + c.target);
    Machine m(c.profile);
    // The view is recorded before the target changes, so the later check shows the command
    // restores the view it found, whatever target it switched to.
    const RegView between = m.f.run.registryView;
    m.f.run.targetPlatform = c.target;
    EXPECT_EQ(m.Folder(20, false), c.programFiles);
    // With the all-users flag, folder 20 answers Common Files. A 32-bit 7 or a 64-bit XP with an
    // x64 target still gives the plain Program Files folder.
    EXPECT_EQ(m.Folder(20, true), c.commonFiles);
    EXPECT_EQ(m.f.run.registryView, between);
    EXPECT_TRUE(m.f.Machine().SimFiles().RedirectionEnabled());
  }
}

TEST(FolderLocation, SystemFolderIsTheTargetsOne) {
  struct Case {
    OsProfile profile;
    const char* target;
    const char* folder;
  } cases[] = {
      {profiles::Windows7Sp1(), "Win32", "C:\\Windows\\SysWOW64\\"},
      {profiles::Windows7Sp1(), "x64", "C:\\Windows\\system32\\"},
      {profiles::Windows7Sp1(Bits::k32), "Win32", "C:\\Windows\\system32\\"},
      {profiles::Windows98(), "Win32", "C:\\WINDOWS\\SYSTEM\\"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.profile.name + " " + c.target);
    Machine m(c.profile);
    m.f.run.targetPlatform = c.target;
    // The all-users flag does not change the system folder; only the target and the Windows
    // bitness do.
    EXPECT_EQ(m.Folder(23, false), c.folder);
    EXPECT_EQ(m.Folder(23, true), c.folder);
  }
}

TEST(FolderLocation, ShellFoldersForTheUserOrAllUsers) {
  Machine m(With(profiles::Windows7Sp1(), [](OsProfile& p) { p.userName = "Ann"; }));
  struct Case {
    int number;
    bool allUsers;
    const char* folder;
  } cases[] = {
      {2, false, "C:\\Users\\Ann\\Documents\\"},
      {2, true, "C:\\Users\\Public\\Documents\\"},
      {14, false, "C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\"},
      {14, true, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\"},
      {15, true, "C:\\ProgramData\\"},
      {17, false, "C:\\Users\\Ann\\Desktop\\"},
      {17, true, "C:\\Users\\Public\\Desktop\\"},
      {19, true, "C:\\Users\\"},
      {18, true, "C:\\Windows\\Fonts\\"},
      {25, false, "C:\\Windows\\"},
      {28, true, "C:\\Users\\Ann\\AppData\\Local\\"},
      {9, false, "C:\\"},
      {26, false, "C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch\\"},
      {27, false, ""},  // no web server
      {29, false, ""},
      {-1, false, ""},
  };
  // Numbers the command does not handle, such as 29 and -1, give an empty text. So does the web
  // root (27), since the profile has none.
  for (const auto& c : cases) EXPECT_EQ(m.Folder(c.number, c.allUsers), c.folder) << c.number << " " << c.allUsers;
  // A folder the system does not have on 9x stays empty, without a backslash.
  Machine nine(profiles::Windows98());
  // A folder the system lacks stays empty: the trailing backslash is added only to a folder that
  // exists.
  EXPECT_EQ(nine.Folder(11, false), "");
}

TEST(FolderLocation, FirstCdRomDriveFromAToZ) {
  Machine m(profiles::Windows7Sp1());
  EXPECT_EQ(m.Folder(10, false), "");
  sim::SimFileSystem& files = m.f.Machine().SimFiles();
  // A removable D: is skipped, and F: is the first CD-ROM until E: is added. E: then wins even
  // with no medium, since drives are scanned from A upward.
  files.AddDrive('D', sim::DriveType::Removable);
  files.AddDrive('F', sim::DriveType::CdRom);
  EXPECT_EQ(m.Folder(10, false), "F:\\");
  files.AddDrive('E', sim::DriveType::CdRom);
  files.SetMediumPresent('E', false);  // an empty drive is a drive all the same
  EXPECT_EQ(m.Folder(10, true), "E:\\");
}

TEST(FolderLocation, WebRootFromTheSetupKeyOrTheVirtualRoots) {
  Machine m(profiles::Windows7Sp1());
  const std::string roots = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots";
  // A virtual-roots value is path, then flags after commas; only the text before the first comma
  // becomes the folder. The "/," value serves until a "/" value exists, and PathWWWRoot then takes
  // precedence over both, with %SystemDrive% expanded.
  m.WriteString(RegRoot::LocalMachine, roots, "/,", "d:\\old root,,1");
  EXPECT_EQ(m.Folder(27, false), "d:\\old root\\");
  m.WriteString(RegRoot::LocalMachine, roots, "/", "c:\\inetpub\\wwwroot,,201");
  EXPECT_EQ(m.Folder(27, false), "c:\\inetpub\\wwwroot\\");
  m.f.Machine().SimReg().CreateKey(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\InetStp", RegView::Default);
  m.f.Machine().SimReg().WriteValue(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\InetStp", "PathWWWRoot",
                                    RegValue::String("%SystemDrive%\\inetpub\\wwwroot", platform::regtype::kExpandSz),
                                    RegView::Default);
  EXPECT_EQ(m.Folder(27, false), "C:\\inetpub\\wwwroot\\");
}

TEST(FolderLocation, BootFolderAndQuickLaunchFollowTheirValues) {
  Machine m(profiles::Windows7Sp1());
  // The AppData value already ends in a backslash, and the Quick Launch path is appended without
  // doubling it.
  m.WriteString(RegRoot::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                "AppData", "D:\\Roaming\\");
  EXPECT_EQ(m.Folder(26, false), "D:\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch\\");
  // The boot folder is read in the command's view: the 32-bit one for a "Win32" target.
  const std::string setup = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup";
  // BootDir is planted only in the 64-bit view, without a backslash. The default Win32 target
  // reads the 32-bit view and gets C:\, while x64 reads E: and gets the backslash added. Deleting
  // the value leaves the 64-bit view without one, giving an empty folder.
  m.WriteString(RegRoot::LocalMachine, setup, "BootDir", "E:", RegView::Force64);
  EXPECT_EQ(m.Folder(9, false), "C:\\");
  m.f.run.targetPlatform = "x64";
  EXPECT_EQ(m.Folder(9, false), "E:\\");
  m.f.Machine().SimReg().DeleteValue(RegRoot::LocalMachine, setup, "BootDir", RegView::Force64);
  EXPECT_EQ(m.Folder(9, false), "");
}

TEST(Environment, OneVariableOrTheWholeBlock) {
  Machine m(profiles::Windows7Sp1());
  sim::SimSystem& sys = m.f.Machine().SimSys();
  // The expected PATH is taken from the simulated system itself, and the assertion makes sure the
  // variable exists there.
  const std::string path = sys.Expand("%PATH%");
  ASSERT_NE(path, "%PATH%");
  m.f.Run("Get Environment", {"PATH", "$MYPATH$"});
  EXPECT_EQ(m.f.store.Get("MYPATH"), path);
  m.f.Run("Get Environment", {"FOO", "foo"});
  // An unset variable comes back as its own unexpanded %FOO% reference, not as an empty text.
  EXPECT_EQ(m.f.store.Get("FOO"), "%FOO%");
  m.f.store.Set("WHICH", "path");
  // The name parameter has its $...$ variables replaced first, so the value "path" is looked up,
  // and it matches PATH.
  m.f.Run("Get Environment", {"$WHICH$", "VIA"});
  EXPECT_EQ(m.f.store.Get("VIA"), path);

  sys.SetEnvironmentVariable("QV_LIST", "a=b");
  // An empty name stores the whole environment block, entries joined by $NEWLINE$; the '=' inside
  // a value stays intact.
  m.f.Run("Get Environment", {"", "ALL"});
  const std::vector<std::string> block = sys.Block();
  std::string joined;
  for (const auto& entry : block) joined += (joined.empty() ? "" : "$NEWLINE$") + entry;
  EXPECT_EQ(m.f.store.Get("ALL"), joined);
  EXPECT_NE(joined.find("$NEWLINE$QV_LIST=a=b$NEWLINE$"), std::string::npos);
}

TEST(TemporaryFile, EachCallMakesANewEmptyFileInTheEnginesTemporaryFolder) {
  Machine m(profiles::Windows7Sp1());
  platform::FileSystem& files = m.f.Machine().Files();
  // The engine's temporary folder must exist before the command can create files in it.
  ASSERT_EQ(files.CreateFolderTree(m.f.startupValues.tempFolder), platform::kSuccess);
  m.f.Run("Get Temporary File", {"first"});
  m.f.Run("Get Temporary File", {"$SECOND$"});
  const std::string first = m.f.store.Get("FIRST"), second = m.f.store.Get("SECOND");
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    EXPECT_TRUE(text::StartsWithNoCase(path, m.f.startupValues.tempFolder + "zel")) << path;
    EXPECT_TRUE(text::EndsWithNoCase(path, ".tmp")) << path;
    EXPECT_EQ(path.size(), m.f.startupValues.tempFolder.size() + 11) << path;  // zel + 4 digits + .tmp
    // size starts at 1 so that a FileSize that left it unchanged would fail the zero check.
    uint64_t size = 1;
    EXPECT_EQ(files.FileSize(path, size), platform::kSuccess) << path;
    EXPECT_EQ(size, 0u);
  }
  // A temporary folder that is gone gives an empty path, not an error.
  m.f.startupValues.tempFolder = "C:\\Gone\\";
  m.f.Run("Get Temporary File", {"THIRD"});
  // The result variable is still created, so later commands can test it for emptiness.
  EXPECT_TRUE(m.f.store.Exists("THIRD"));
  EXPECT_EQ(m.f.store.Get("THIRD"), "");
}

TEST(Set64BitMode, TheLastTrueFlagWins) {
  struct Case {
    const char *win32, *ia64, *x64;
    const char* before;
    const char* after;
  } cases[] = {
      {"TRUE", "FALSE", "FALSE", "x64", "Win32"}, {"FALSE", "TRUE", "FALSE", "Win32", "ia64"},
      {"FALSE", "FALSE", "true", "Win32", "x64"}, {"TRUE", "FALSE", "TRUE", "Win32", "x64"},
      {"-1", "TRUE", "FALSE", "x64", "ia64"},     {"FALSE", "FALSE", "FALSE", "ia64", "ia64"},
      {"1", "yes", "", "x64", "x64"},
  };
  for (const auto& c : cases) {
    Machine m(profiles::Windows7Sp1());
    m.f.run.targetPlatform = c.before;
    m.f.Run("Set 64 Bit Mode", {c.win32, c.ia64, c.x64});
    EXPECT_EQ(m.f.run.targetPlatform, c.after) << c.win32 << " " << c.ia64 << " " << c.x64;
  }
}

// The commands that take the registry view switch it for the command only; a 64-bit
// target sees the machine's own values.
TEST(SystemSettingsCommands, RegistryViewFollowsTheTargetAroundACommand) {
  Machine m(profiles::Windows7Sp1());
  const std::string key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  m.WriteString(RegRoot::LocalMachine, key, "RegisteredOwner", "owner of the 64-bit view", RegView::Force64);
  m.WriteString(RegRoot::LocalMachine, key, "RegisteredOwner", "owner of the 32-bit view", RegView::Force32);
  // Before any command the run's view is Force32, so setting 35 reads the owner from the 32-bit
  // registry.
  EXPECT_EQ(m.f.run.registryView, RegView::Force32);
  EXPECT_EQ(m.Setting("35"), "owner of the 32-bit view");
  m.f.Run("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"});
  // After the switch to x64, the same setting reads the 64-bit value, yet the stored view is still
  // Force32: the command changed it only for its own duration.
  EXPECT_EQ(m.Setting("35"), "owner of the 64-bit view");
  EXPECT_EQ(m.f.run.registryView, RegView::Force32);
}

TEST(DotNetFrameworkFolders, NewestGenerationAndLookupsKeptOnceFound) {
  Machine m(profiles::Windows7Sp1());
  sim::SimRegistry& reg = m.f.Machine().SimReg();
  const std::string dotnet = "SOFTWARE\\Microsoft\\.NETFramework";
  m.WriteString(RegRoot::LocalMachine, dotnet, "InstallRoot", "C:\\Windows\\Microsoft.NET\\Framework\\",
                RegView::Force32);
  reg.CreateKey(RegRoot::LocalMachine, dotnet + "\\Policy\\v2.0", RegView::Force32);
  const RegView view = RegView::Force32;
  DotNetFrameworkFolders folders;
  const std::string root = "C:\\Windows\\Microsoft.NET\\Framework\\";
  // Index 3 asks for the newest installed generation, and with only v2.0 present it resolves to
  // the v2.0 folder.
  EXPECT_EQ(folders.Folder(reg, view, 3), root + "v2.0.50727\\");
  EXPECT_EQ(folders.Folder(reg, view, 1), root + "v2.0.50727\\");
  EXPECT_EQ(folders.Folder(reg, view, 2), "");
  EXPECT_EQ(folders.Folder(reg, view, 0), "");
  reg.CreateKey(RegRoot::LocalMachine, dotnet + "\\Policy\\v4.0", RegView::Force32);
  // Adding the v4.0 policy key later: index 2 was empty, so it is looked up again and now found,
  // but index 3 keeps the v2.0 folder it found first.
  EXPECT_EQ(folders.Folder(reg, view, 2), root + "v4.0.30319\\");  // looked up again while missing
  EXPECT_EQ(folders.Folder(reg, view, 3), root + "v2.0.50727\\");  // kept once found
}

}  // namespace
}  // namespace qv::system
