/*
 * Checks the factory OS profiles and the SimSystem answers built from them. The profiles are
 * checked for their version fields, rights, bitness, look and folders. SimSystem is checked for
 * image headers and command lines, ticks, locale text, environment expansion and order, temporary
 * files, drives and memory. The SimSystemTest fixture gives each test a temporary host root, a
 * fault plan, and a simulated file system under a SimSystem on the default profile. Other tests
 * build their own SimFileSystem without faults, or a whole SimPlatform to see what a fresh machine
 * is seeded with. Clock tests freeze the SimClock so tick and wall values come out exact.
 */
#include "platform/sim/sim_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "common/text.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"
#include "platform/sim/version_resource.h"

namespace qv::platform::sim {
namespace {

// Each row pairs a profile factory with the version fields, bitness, rights and temporary folder
// it must produce.
TEST(OsProfilesTest, DescribeTheirWindows) {
  struct Case {
    OsProfile profile;
    uint32_t major, minor, build, platformId;
    const char* servicePack;
    uint16_t spMajor;
    uint8_t productType;
    bool os64, elevated, privileged;
    const char* temp;  // for the user "Ann"
  } cases[] = {
      {profiles::Windows98(), 4, 10, 0x040A07CE, 1, " ", 0, 1, false, false, true, "C:\\WINDOWS\\TEMP\\"},
      {profiles::Windows98Se(), 4, 10, 0x040A08AE, 1, " A ", 0, 1, false, false, true, "C:\\WINDOWS\\TEMP\\"},
      {profiles::WindowsXpSp3(), 5, 1, 2600, 2, "Service Pack 3", 3, 1, false, false, true,
       "C:\\Documents and Settings\\Ann\\Local Settings\\Temp\\"},
      {profiles::WindowsXpSp3(Bits::k64, Account::kStandardUser), 5, 2, 3790, 2, "Service Pack 2", 2, 1, true, false,
       false, "C:\\Documents and Settings\\Ann\\Local Settings\\Temp\\"},
      {profiles::WindowsVistaSp2(Bits::k32), 6, 0, 6002, 2, "Service Pack 2", 2, 1, false, true, true,
       "C:\\Users\\Ann\\AppData\\Local\\Temp\\"},
      {profiles::WindowsVistaSp2(Bits::k64, Account::kStandardUser), 6, 0, 6002, 2, "Service Pack 2", 2, 1, true,
       false, false, "C:\\Users\\Ann\\AppData\\Local\\Temp\\"},
      {profiles::Windows7Sp1(), 6, 1, 7601, 2, "Service Pack 1", 1, 1, true, true, true,
       "C:\\Users\\Ann\\AppData\\Local\\Temp\\"},
      {profiles::WindowsServer2008(Bits::k32), 6, 0, 6001, 2, "Service Pack 1", 1, 3, false, true, true,
       "C:\\Users\\Ann\\AppData\\Local\\Temp\\"},
      {profiles::Windows8(), 6, 2, 9200, 2, "", 0, 1, true, true, true, "C:\\Users\\Ann\\AppData\\Local\\Temp\\"},
  };
  // Iterates by reference so the user name can be set on each profile before KnownFoldersOf builds
  // the per-user temporary folder.
  for (auto& c : cases) {
    c.profile.userName = "Ann";
    const OsVersion& v = c.profile.version;
    SCOPED_TRACE(c.profile.name);
    EXPECT_EQ(v.major, c.major);
    EXPECT_EQ(v.minor, c.minor);
    EXPECT_EQ(v.build, c.build);
    EXPECT_EQ(v.platformId, c.platformId);
    EXPECT_EQ(v.servicePackText, c.servicePack);
    EXPECT_EQ(v.servicePackMajor, c.spMajor);
    EXPECT_EQ(v.productType, c.productType);
    EXPECT_EQ(c.profile.os64, c.os64);
    // No factory profile starts as a 64-bit process; tests set process64 themselves when they need
    // one.
    EXPECT_FALSE(c.profile.process64);
    EXPECT_EQ(c.profile.elevated, c.elevated);
    EXPECT_EQ(c.profile.Privileged(), c.privileged);
    EXPECT_EQ(KnownFoldersOf(c.profile).temp, c.temp);
  }
  // kStandardUser clears both the administrator flag and Privileged.
  OsProfile standard = profiles::Windows7Sp1(Bits::k64, Account::kStandardUser);
  EXPECT_FALSE(standard.administrator);
  EXPECT_FALSE(standard.Privileged());
  OsProfile def = profiles::Default();
  EXPECT_EQ(def.version.build, 7601u);
  EXPECT_TRUE(def.os64 && def.administrator && def.elevated && def.Wow64());
  EXPECT_EQ(def.userLanguage, 1033);
  EXPECT_EQ(def.ansiCodePage, 1252u);
  // A set tempFolder overrides the profile's default and gains a trailing backslash.
  def.tempFolder = "D:\\Scratch";
  EXPECT_EQ(KnownFoldersOf(def).temp, "D:\\Scratch\\");
  EXPECT_EQ(KnownFoldersOf(def).programFilesX86, "C:\\Program Files (x86)");
  // In KnownFoldersOf, only 64-bit Windows has a separate x86 Program Files folder, though
  // ShellFolderOf still answers the x86 id on 32-bit Windows.
  EXPECT_EQ(KnownFoldersOf(profiles::Windows7Sp1(Bits::k32)).programFilesX86, "");
}

// Declaration order matters: files_ is built from root_ and faults_, and system_ holds a reference
// to files_, so each member must come after what it uses.
class SimSystemTest : public ::testing::Test {
 protected:
  testing::TempRoot root_;
  FaultPlan faults_;
  SimFileSystem files_{root_.Path(), &faults_};
  SimSystem system_{profiles::Default(), files_};
};

// Switching to XP with language 1031 changes the version, folders and language, while the ANSI
// code page stays 1252.
TEST_F(SimSystemTest, AnswersFromItsProfile) {
  OsProfile p = profiles::WindowsXpSp3();
  p.userName = "Bob";
  p.userLanguage = 1031;
  system_.SetProfile(p);
  EXPECT_EQ(system_.Version().minor, 1u);
  EXPECT_EQ(system_.TempFolder(), "C:\\Documents and Settings\\Bob\\Local Settings\\Temp\\");
  EXPECT_EQ(system_.UserDefaultLanguage(), 1031);
  EXPECT_EQ(system_.AnsiCodePage(), 1252u);
  // Windows-1252 maps byte 0x80 to the euro sign and byte 0xE9 to e acute.
  EXPECT_EQ(system_.AnsiToUtf16("\x80\xE9"), u"\u20AC\u00E9");
  unsigned char upper[256], lower[256];
  system_.AnsiCaseTables(upper, lower);
  // The case tables follow Windows-1252 too: 0xE9 upper-cases to 0xC9, and 0x8A lower-cases to
  // 0x9A.
  EXPECT_EQ(upper[0xE9], 0xC9);
  EXPECT_EQ(lower[0x8A], 0x9A);
}

TEST_F(SimSystemTest, ReadsItsImageHeadersFromTheExecutablesFile) {
  // The default fixture has no executable, so there are neither headers nor a command line.
  EXPECT_EQ(system_.ImageHeaders(), "");
  EXPECT_EQ(system_.CommandLine(), "");
  // 10000 bytes is more than one header page, so only the first 4096 must come back.
  std::string image(10000, 'i');
  image[0] = 'M';
  image[1] = 'Z';
  ASSERT_EQ(files_.CreateFolder("C:\\Setup"), kSuccess);
  ASSERT_EQ(files_.WriteWholeFile("C:\\Setup\\setup.exe", image), kSuccess);
  ASSERT_EQ(files_.WriteWholeFile("C:\\Setup\\tiny.exe", "MZ tiny"), kSuccess);
  system_.SetExecutablePath("C:\\Setup\\setup.exe");
  // The loader maps the image; fault rules on opening files do not stop it.
  faults_.Add(FaultRule::LockedFile("*"));
  // The read succeeds despite the fault rule added just before it.
  EXPECT_EQ(system_.ImageHeaders(), image.substr(0, 4096));
  EXPECT_EQ(system_.ExecutablePath(), "C:\\Setup\\setup.exe");
  EXPECT_EQ(system_.CommandLine(), "\"C:\\Setup\\setup.exe\"");
  system_.SetCommandLine("\"C:\\Setup\\setup.exe\" /s NAME=x");
  // A set command line is returned as is, not rebuilt from the path.
  EXPECT_EQ(system_.CommandLine(), "\"C:\\Setup\\setup.exe\" /s NAME=x");
  // The path lookup ignores letter case, and a 7-byte file yields all 7 bytes.
  system_.SetExecutablePath("c:\\setup\\TINY.exe");
  EXPECT_EQ(system_.ImageHeaders(), "MZ tiny");
}

TEST_F(SimSystemTest, TicksFromASettableClock) {
  SimClock& clock = system_.SimTime();
  EXPECT_FALSE(clock.Frozen());
  // A fresh clock is running and starts at no less than kDefaultUptimeMs.
  EXPECT_GE(system_.TickCount(), SimClock::kDefaultUptimeMs);
  // Freezing the clock makes Set and Advance give exact tick values.
  clock.Freeze();
  clock.Set(1000);
  EXPECT_EQ(system_.TickCount(), 1000u);
  clock.Advance(315);
  EXPECT_EQ(system_.TickCount(), 1315u);
  // The tick count wraps after 49.7 days like GetTickCount; the clock itself does not.
  clock.Set((uint64_t(1) << 32) - 10);
  clock.Advance(25);
  // (2^32 - 10) + 25 = 2^32 + 15, which TickCount masks to 15 while NowMs keeps the full value.
  EXPECT_EQ(system_.TickCount(), 15u);
  EXPECT_EQ(clock.NowMs(), (uint64_t(1) << 32) + 15);
  // Running again, it goes on from where it stood with real time.
  clock.Set(5000);
  clock.Run();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // After Run the tick count grows with real time from 5000, so after a 20 ms sleep it is at least
  // 5020.
  EXPECT_GE(system_.TickCount(), 5020u);
}

// Each row checks four answers from one profile. 9x counts as administrator and the standard-user
// profiles do not. Composition and themes need both the profile's flags and a recent enough NT
// version.
TEST(SimSystemProfileTest, AnswersBitnessRightsAndLook) {
  OsProfile native = profiles::Windows7Sp1();
  native.process64 = true;
  OsProfile classic = profiles::Windows7Sp1();
  // classic turns both look flags off on Windows 7 to show that the flags, not the version, decide
  // there.
  classic.visualThemes = false;
  classic.desktopComposition = false;
  struct Case {
    OsProfile profile;
    bool is64, administrator, composition, themes;
  } cases[] = {
      {profiles::Windows98(), false, true, false, false},
      {profiles::WindowsXpSp3(), false, true, false, true},
      {profiles::WindowsXpSp3(Bits::k64, Account::kStandardUser), true, false, false, true},
      {profiles::WindowsVistaSp2(Bits::k32), false, true, true, true},
      {profiles::Windows7Sp1(), true, true, true, true},
      {native, true, true, true, true},
      {classic, true, true, false, false},
      {profiles::Windows7Sp1(Bits::k64, Account::kStandardUser), true, false, true, true},
      {profiles::WindowsServer2008(), true, true, false, false},
      {profiles::Windows8(Bits::k32), false, true, true, true},
  };
  testing::TempRoot root;
  SimFileSystem files(root.Path(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile.name);
    SimSystem sys(c.profile, files);
    EXPECT_EQ(sys.Is64BitWindows(), c.is64);
    EXPECT_EQ(sys.RunsAsAdministrator(), c.administrator);
    EXPECT_EQ(sys.DesktopCompositionEnabled(), c.composition);
    EXPECT_EQ(sys.VisualThemesActive(), c.themes);
  }
  // An administrator that did not start the engine elevated has the rights of a user.
  OsProfile filtered = profiles::Windows7Sp1();
  filtered.elevated = false;
  // Privileged checks elevated from Vista on, so clearing it takes the rights away.
  EXPECT_FALSE(SimSystem(filtered, files).RunsAsAdministrator());
}

// Calls ShellFolderOf directly, on a copy of each profile with the user name "Ann".
TEST(SimSystemProfileTest, GivesTheShellFoldersOfEachWindows) {
  OsProfile native = profiles::Windows7Sp1();
  native.process64 = true;
  OsProfile seven = profiles::Windows7Sp1(), seven32 = profiles::Windows7Sp1(Bits::k32);
  OsProfile xp = profiles::WindowsXpSp3(), nine = profiles::Windows98();
  struct Case {
    const OsProfile& profile;
    int csidl;
    const char* folder;
  } cases[] = {
      {seven, csidl::kDesktop, "C:\\Users\\Ann\\Desktop"},
      {seven, csidl::kPersonal, "C:\\Users\\Ann\\Documents"},
      {seven, csidl::kPrograms, "C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
      {seven, csidl::kCommonPrograms, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
      {seven, csidl::kCommonDesktopDirectory, "C:\\Users\\Public\\Desktop"},
      {seven, csidl::kCommonFavorites, "C:\\Users\\Ann\\Favorites"},
      {seven, csidl::kLocalAppData, "C:\\Users\\Ann\\AppData\\Local"},
      {seven, csidl::kInternetCache, "C:\\Users\\Ann\\AppData\\Local\\Microsoft\\Windows\\Temporary Internet Files"},
      {seven, csidl::kCommonAppData, "C:\\ProgramData"},
      {seven, csidl::kFonts, "C:\\Windows\\Fonts"},
      // A 32-bit process on 64-bit Windows gets the x86 folders for the plain numbers.
      {seven, csidl::kSystem, "C:\\Windows\\system32"},
      {seven, csidl::kSystemX86, "C:\\Windows\\SysWOW64"},
      {seven, csidl::kProgramFiles, "C:\\Program Files (x86)"},
      {seven, csidl::kProgramFilesX86, "C:\\Program Files (x86)"},
      {seven, csidl::kProgramFilesCommon, "C:\\Program Files (x86)\\Common Files"},
      {native, csidl::kProgramFiles, "C:\\Program Files"},
      {native, csidl::kProgramFilesCommon, "C:\\Program Files\\Common Files"},
      {seven32, csidl::kProgramFilesX86, "C:\\Program Files"},
      {seven32, csidl::kSystemX86, "C:\\Windows\\system32"},
      {xp, csidl::kPrograms, "C:\\Documents and Settings\\Ann\\Start Menu\\Programs"},
      {xp, csidl::kPersonal, "C:\\Documents and Settings\\Ann\\My Documents"},
      {xp, csidl::kCommonStartup, "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Startup"},
      {xp, csidl::kCommonAppData, "C:\\Documents and Settings\\All Users\\Application Data"},
      {xp, csidl::kAdminTools, "C:\\Documents and Settings\\Ann\\Start Menu\\Programs\\Administrative Tools"},
      {nine, csidl::kDesktop, "C:\\WINDOWS\\Desktop"},
      {nine, csidl::kPrograms, "C:\\WINDOWS\\Start Menu\\Programs"},
      {nine, csidl::kAppData, "C:\\WINDOWS\\Application Data"},
      {nine, csidl::kSystem, "C:\\WINDOWS\\SYSTEM"},
      {nine, csidl::kCommonPrograms, ""},
      {nine, csidl::kProgramFilesX86, ""},
      {seven, 0x3F, ""},
      {seven, -1, ""},
      {seven, 0x8000 | csidl::kDesktop, ""},
  };
  // Copies each profile because the cases hold const references and the user name must be set.
  for (const auto& c : cases) {
    OsProfile p = c.profile;
    p.userName = "Ann";
    // Unknown ids, negative ids and ids with bit 0x8000 set all give an empty folder, as do
    // folders 9x lacks.
    EXPECT_EQ(ShellFolderOf(p, c.csidl), c.folder) << p.name << " " << c.csidl;
  }
}

// A fresh machine has the folders its shell reports.
TEST(SimSystemProfileTest, SeedsTheShellFolders) {
  // A SimPlatform built on a profile creates the folders its shell names, so each listed folder
  // must exist right after construction.
  for (const OsProfile& profile : {profiles::Windows7Sp1(), profiles::WindowsXpSp3(), profiles::Windows98()}) {
    SCOPED_TRACE(profile.name);
    testing::TempRoot root;
    SimPlatform sim(root.Path(), profile);
    for (int id : {csidl::kDesktop, csidl::kPrograms, csidl::kStartup, csidl::kPersonal, csidl::kAppData,
                   csidl::kCommonAppData, csidl::kFonts, csidl::kProgramFiles}) {
      std::string folder = sim.Os().ShellFolder(id);
      EXPECT_TRUE(sim.Files().FolderExists(folder)) << id << " " << folder;
    }
  }
}

// The clock is frozen so that each wall time set stays exact while both texts are read.
TEST_F(SimSystemTest, TellsDateAndTimeInTheUsersFormats) {
  SimClock& clock = system_.SimTime();
  clock.Freeze();
  clock.SetWall({2012, 3, 9, 14, 5, 7, 250});
  struct Case {
    uint16_t language;
    WallTime time;
    const char* date;
    const char* timeText;
  } cases[] = {
      {1033, {2012, 3, 9, 14, 5, 7}, "3/9/2012", "2:05:07 PM"},
      {1033, {2012, 12, 31, 0, 0, 0}, "12/31/2012", "12:00:00 AM"},
      {1033, {2012, 12, 31, 12, 30, 0}, "12/31/2012", "12:30:00 PM"},
      {2057, {2012, 3, 9, 14, 5, 7}, "09/03/2012", "14:05:07"},
      {1031, {2012, 3, 9, 9, 5, 7}, "09.03.2012", "09:05:07"},
      {1043, {2012, 3, 9, 9, 5, 7}, "9-3-2012", "9:05:07"},
      {0x0416, {2012, 3, 9, 9, 5, 7}, "3/9/2012", "9:05:07 AM"},  // unknown here: English (United States)
  };
  // SetProfile with a new language selects new formats. 1033, 2057, 1031 and 1043 are the ids the
  // language table names English (United States), English (United Kingdom), German and Dutch.
  for (const auto& c : cases) {
    OsProfile p = system_.Profile();
    p.userLanguage = c.language;
    system_.SetProfile(p);
    clock.SetWall(c.time);
    // Midnight reads 12:00:00 AM and half past noon reads 12:30:00 PM in the twelve-hour formats.
    // 0x0416 falls back to the United States formats.
    EXPECT_EQ(system_.CurrentDateText(), c.date) << c.language;
    EXPECT_EQ(system_.CurrentTimeText(), c.timeText) << c.language;
  }
}

TEST_F(SimSystemTest, ExpandsEnvironmentReferencesAsTheSystemDoes) {
  // The name is stored in upper case and looked up in lower case below, to show the case-free
  // match.
  system_.SetEnvironmentVariable("QV_DIR", "C:\\Data");
  // An empty value still defines the name, so its reference expands to nothing.
  system_.SetEnvironmentVariable("QV_EMPTY", "");
  struct Case {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"%QV_DIR%\\x", "C:\\Data\\x"},
      {"%qv_dir%", "C:\\Data"},
      {"%QV_EMPTY%|", "|"},
      {"%FOO%", "%FOO%"},
      // An unknown name keeps its first "%"; its closing one may open the next reference.
      {"%FOO%QV_DIR%", "%FOOC:\\Data"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"a%QV_DIR", "a%QV_DIR"},
  };
  // "%%" has an empty name, which never matches, so both signs stay. "a%QV_DIR" has no closing "%"
  // and is copied unchanged.
  for (const auto& c : cases) EXPECT_EQ(system_.Expand(c.text), c.expanded) << c.text;
  system_.SetEnvironmentVariable("QV_DIR", std::nullopt);
  // Once the variable is removed, its reference stays literal.
  EXPECT_EQ(system_.Expand("%QV_DIR%"), "%QV_DIR%");
}

TEST(SimSystemProfileTest, EnvironmentBlockIsTheProfilesAndKeepsItsOrder) {
  testing::TempRoot root;
  SimFileSystem files(root.Path(), nullptr);
  OsProfile seven = profiles::Windows7Sp1();
  seven.userName = "Ann";
  SimSystem sys(seven, files);
  // Block returns a copy. upperNames keeps the part before the first "=" in upper case so the
  // order can be checked.
  std::vector<std::string> block = sys.Block();
  auto upperNames = [](const std::vector<std::string>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(text::UpperCase(e.substr(0, e.find('='))));
    return names;
  };
  std::vector<std::string> names = upperNames(block);
  // The NT profile's block starts sorted by upper-cased name.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // A 32-bit process on 64-bit Windows sees the x86 folders under the plain names.
  EXPECT_EQ(sys.Expand("%ProgramFiles%|%ProgramW6432%|%USERPROFILE%|%TEMP%"),
            "C:\\Program Files (x86)|C:\\Program Files|C:\\Users\\Ann|C:\\Users\\Ann\\AppData\\Local\\Temp");
  // On NT a new name is inserted in sorted position, so the order still holds after adding it.
  sys.SetEnvironmentVariable("MIDDLE", "m");
  names = upperNames(sys.Block());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // 9x keeps its block in the order AUTOEXEC.BAT set it and adds at the end.
  SimSystem nine(profiles::Windows98(), files);
  nine.SetEnvironmentVariable("ADDED", "1");
  block = nine.Block();
  EXPECT_EQ(block.front(), "TMP=C:\\WINDOWS\\TEMP");
  EXPECT_EQ(block.back(), "ADDED=1");
}

TEST_F(SimSystemTest, CreatesTemporaryFilesWithNewNames) {
  // The folder must exist in the simulated file system before any temporary file goes into it.
  ASSERT_EQ(files_.CreateFolderTree("C:\\Temp"), kSuccess);
  system_.SimTime().Freeze();
  system_.SimTime().Set(0x12340000);  // the low 16 bits are 0, which the system skips
  std::string first, second;
  // The prefix "zelx" is cut to "zel", and the zero start becomes 0001.
  ASSERT_EQ(system_.CreateTempFile("C:\\Temp", "zelx", first), kSuccess);
  EXPECT_EQ(first, "C:\\Temp\\zel0001.tmp");
  // An existing name is passed over.
  ASSERT_EQ(files_.WriteWholeFile("C:\\Temp\\zel0002.tmp", "taken"), kSuccess);
  // The frozen clock gives the same start, so this call tries 0001 and 0002, finds both taken and
  // creates 0003. The folder's trailing backslash adds no second one.
  ASSERT_EQ(system_.CreateTempFile("C:\\Temp\\", "zel", second), kSuccess);
  EXPECT_EQ(second, "C:\\Temp\\zel0003.tmp");
  uint64_t size = 1;
  EXPECT_EQ(files_.FileSize(second, size), kSuccess);
  // The new file is empty; size starts at 1 so a zero is a real answer.
  EXPECT_EQ(size, 0u);
  std::string missing = "x";
  EXPECT_EQ(system_.CreateTempFile("C:\\Nowhere", "zel", missing), kErrorDirectory);
  // path is cleared even on failure.
  EXPECT_EQ(missing, "");
  faults_.Add(FaultRule::AccessDenied("C:\\Temp\\*"));
  // The fault rule makes opening the new file fail, and its error is returned unchanged.
  EXPECT_EQ(system_.CreateTempFile("C:\\Temp", "zel", missing), kErrorAccessDenied);
}

TEST_F(SimSystemTest, DriveTypesComeFromTheDriveTable) {
  // DriveType answers kNoRootFolder without a host folder entry, so the answers for E and F show
  // that AddDrive leaves one.
  files_.AddDrive('E', DriveType::CdRom);
  files_.AddDrive('F', DriveType::Removable);
  // A CD-ROM drive without a medium is still reported as a CD-ROM.
  files_.SetMediumPresent('E', false);
  EXPECT_EQ(system_.DriveType("C:\\"), drive_type::kFixed);
  EXPECT_EQ(system_.DriveType("e:\\"), drive_type::kCdRom);
  EXPECT_EQ(system_.DriveType("F:\\"), drive_type::kRemovable);
  // G has no drive, so it has no root folder.
  EXPECT_EQ(system_.DriveType("G:\\"), drive_type::kNoRootFolder);
}

TEST(SimSystemProfileTest, MemoryAsA32BitProgramSeesIt) {
  testing::TempRoot root;
  SimFileSystem files(root.Path(), nullptr);
  OsProfile big = profiles::Windows7Sp1();
  // 6 GiB is more than a 32-bit process is told.
  big.physicalMemory = 6ull << 30;
  MemoryStatus m = SimSystem(big, files).Memory();
  // A 32-bit process that is not large-address aware sees 2 GiB.
  EXPECT_EQ(m.totalPhysical, 2u << 30);
  EXPECT_TRUE(m.haveExtended);
  EXPECT_EQ(m.totalPhysicalExtended, 6ull << 30);
  big.process64 = true;
  // For a 64-bit process the size is capped at 0xFFFFFFFF because totalPhysical holds 32 bits.
  EXPECT_EQ(SimSystem(big, files).Memory().totalPhysical, 0xFFFFFFFFu);
  MemoryStatus nine = SimSystem(profiles::Windows98(), files).Memory();
  // The Windows 98 profile has 64 MiB and no extended memory status.
  EXPECT_EQ(nine.totalPhysical, 64u << 20);
  EXPECT_FALSE(nine.haveExtended);
}

TEST(VersionResourceTest, ImagesCarryTheirVersionAndTranslation) {
  FileVersionInfo in;
  in.major = 6;
  in.minor = 1;
  in.build = 7601;
  in.revision = 17514;
  in.hasTranslation = true;
  in.language = 0x0407;
  in.codePage = 1200;
  FileVersionInfo out;
  // ImageWithVersionResource builds an image around the values, so parsing must return them
  // unchanged.
  ASSERT_TRUE(ParseVersionResource(ImageWithVersionResource(in), out));
  EXPECT_EQ(std::vector<int>({out.major, out.minor, out.build, out.revision}), std::vector<int>({6, 1, 7601, 17514}));
  EXPECT_TRUE(out.hasTranslation);
  EXPECT_EQ(out.language, 0x0407);
  EXPECT_EQ(out.codePage, 1200);
  // Without a translation the parse still succeeds and reports none.
  in.hasTranslation = false;
  ASSERT_TRUE(ParseVersionResource(ImageWithVersionResource(in), out));
  EXPECT_FALSE(out.hasTranslation);
  // Not an image, or an image cut inside its resources.
  EXPECT_FALSE(ParseVersionResource("MZ not an image", out));
  std::string image = ImageWithVersionResource(in);
  // Cutting the image a hundred bytes past offset 0x200 makes the parse fail.
  EXPECT_FALSE(ParseVersionResource(image.substr(0, 0x200 + 100), out));
}

// A fresh machine has the system files whose versions the engine reads.
TEST(SimSystemProfileTest, SeedsVersionedSystemFiles) {
  testing::TempRoot root;
  OsProfile xp = profiles::WindowsXpSp3();
  xp.uiLanguage = 1036;
  // SimPlatform seeds system32 with versioned files, and the uiLanguage set above becomes the
  // language of winver.exe's resource.
  SimPlatform sim(root.Path(), xp);
  FileVersionInfo info;
  ASSERT_TRUE(sim.Os().ReadFileVersionInfo("C:\\WINDOWS\\system32\\winver.exe", info));
  EXPECT_EQ(info.language, 1036);
  // The build matches the XP profile's version build.
  EXPECT_EQ(info.build, 2600);
  ASSERT_TRUE(sim.Os().ReadFileVersionInfo("C:\\WINDOWS\\system32\\shdocvw.dll", info));
  EXPECT_EQ(std::vector<int>({info.major, info.minor, info.build, info.revision}),
            std::vector<int>({6, 0, 2900, 5512}));
  // A missing file fails the read.
  EXPECT_FALSE(sim.Os().ReadFileVersionInfo("C:\\WINDOWS\\system32\\missing.dll", info));
}

// The wall clock moves with the uptime, across days, months and leap days; a new
// uptime is not a new time of day.
TEST(SimClockTest, WallTimeMovesWithTheUptime) {
  // The clock is frozen so that only Advance moves it.
  SimClock clock;
  clock.Freeze();
  clock.SetWall({2012, 2, 28, 23, 59, 59, 500});
  clock.Advance(500);
  // 2012 is a leap year, so half a second past 23:59:59.500 on 28 February is 29 February.
  EXPECT_EQ(clock.Wall(), (WallTime{2012, 2, 29, 0, 0, 0, 0}));
  clock.Advance(86'400'000);
  EXPECT_EQ(clock.Wall(), (WallTime{2012, 3, 1, 0, 0, 0, 0}));
  clock.Set(10);
  // Set changes only the uptime; the wall time does not move back.
  EXPECT_EQ(clock.Wall(), (WallTime{2012, 3, 1, 0, 0, 0, 0}));
  clock.SetWall({1999, 12, 31, 23, 0, 0, 0});
  clock.Advance(3'600'000);
  // One hour past 23:00 on the last day of a year rolls into the next year.
  EXPECT_EQ(clock.Wall(), (WallTime{2000, 1, 1, 0, 0, 0, 0}));
  clock.SetWall({2100, 2, 28, 12, 0, 0, 0});
  clock.Advance(86'400'000);
  EXPECT_EQ(clock.Wall(), (WallTime{2100, 3, 1, 12, 0, 0, 0}));  // no leap day in 2100
  // Without a test's time it starts at the host's date.
  SimClock fresh;
  // A fresh, unfrozen clock takes its wall time from the host.
  EXPECT_GE(fresh.Wall().year, 2024);
}

}  // namespace
}  // namespace qv::platform::sim
