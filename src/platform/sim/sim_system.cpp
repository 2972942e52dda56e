/*
 * Answers a simulated program's questions about its Windows host: version, folders, locale and
 * code page, token rights, display, memory, environment, drives and the executable's own
 * resources. Most answers read the OsProfile held in profile_ under mutex_. SetProfile swaps that
 * profile and rebuilds the environment block from it, dropping any variables set since. Answers
 * that need files (image headers, version and string resources, drive types, temporary files) go
 * through the shared SimFileSystem, and time-based ones go through the owned SimClock. Methods
 * that combine several answers call the locking accessors outside any lock, because std::mutex is
 * not recursive and locking it twice on one thread is undefined.
 */
#include "platform/sim/sim_system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/pe_image.h"
#include "common/text.h"
#include "common/win_path.h"
#include "platform/sim/host_files.h"
#include "platform/sim/locale_formats.h"
#include "platform/sim/sim_code_page.h"
#include "platform/sim/version_resource.h"

namespace qv::platform::sim {

namespace {
// One page of bytes: the amount ImageHeaders reads from the start of the executable's file.
constexpr uint64_t kHeaderPage = 4096;
// A name longer than this makes ComputerName answer with an empty string.
constexpr size_t kLongestComputerName = 15;
// GetTempFileName leaves room for the file name in MAX_PATH.
constexpr size_t kLongestTempFolder = 260 - 14;

// The name part of an environment entry, "NAME=value".
std::string_view EntryName(std::string_view entry) {
  size_t eq = entry.find('=', 1);  // entries of the drives' current folders start with "="
  // Searching from index 1 keeps a leading "=" inside the name, so "=C:=C:\\x" has the name "=C:".
  // An entry without any "=" is all name.
  return eq == std::string_view::npos ? entry : entry.substr(0, eq);
}

// LanguageName looks rows up by exact id. The first row is also its answer for any id not listed,
// so it must stay first.
const struct {
  uint16_t id;
  const char* name;
} kLanguageNames[] = {
    {0x0000, "Language Neutral"},        {0x0407, "German (Germany)"},  {0x0409, "English (United States)"},
    {0x040C, "French (France)"},         {0x0410, "Italian (Italy)"},   {0x0411, "Japanese (Japan)"},
    {0x0413, "Dutch (Netherlands)"},     {0x0419, "Russian (Russia)"},  {0x0809, "English (United Kingdom)"},
    {0x0C0A, "Spanish (Spain, International Sort)"},
};

}  // namespace

// environment_ is declared after profile_, so it is built from the member that was just moved in.
// The profile parameter has already been moved from at that point.
SimSystem::SimSystem(OsProfile profile, SimFileSystem& files)
    : profile_(std::move(profile)), files_(files), environment_(EnvironmentOf(profile_)) {}

OsVersion SimSystem::Version() {
  // Every read of the profile takes the lock because SetProfile may replace the profile from
  // another thread. The answer is a copy.
  std::lock_guard lock(mutex_);
  return profile_.version;
}

std::string SimSystem::TempFolder() {
  std::lock_guard lock(mutex_);
  return KnownFoldersOf(profile_).temp;
}

std::string SimSystem::ExecutablePath() {
  std::lock_guard lock(mutex_);
  return executable_;
}

std::string SimSystem::ImageHeaders() {
  // ExecutablePath takes mutex_ itself, so this method must not hold the lock, and the file read
  // runs without it.
  std::string path = ExecutablePath();
  std::string bytes;
  // A missing path or a failed read gives an empty string. A file shorter than 4096 bytes gives
  // all it has; the tests show a 7-byte file coming back whole, and a locked-file fault rule not
  // stopping this read.
  if (path.empty() || files_.ReadUnchecked(path, 0, kHeaderPage, bytes) != kSuccess) return {};
  return bytes;
}

std::string SimSystem::CommandLine() {
  std::lock_guard lock(mutex_);
  // An explicit command line wins. With neither a command line nor an executable set, the answer
  // is empty rather than a pair of quotes.
  if (!commandLine_.empty() || executable_.empty()) return commandLine_;
  return "\"" + executable_ + "\"";
}

// Masks the 64-bit uptime to 32 bits: an uptime of 2^32 + 15 ms reads as 15.
uint64_t SimSystem::TickCount() { return clock_.NowMs() & 0xFFFFFFFFull; }

const SimCodePage& SimSystem::CodePage() const {
  std::lock_guard lock(mutex_);
  // The lock covers only reading the code page number. The reference returned by SimCodePageOf is
  // used after the lock is released.
  return SimCodePageOf(profile_.ansiCodePage);
}

uint32_t SimSystem::AnsiCodePage() { return CodePage().Number(); }

std::u16string SimSystem::AnsiToUtf16(std::string_view text) { return CodePage().ToUtf16(text); }

std::string SimSystem::Utf16ToAnsi(std::u16string_view text) { return CodePage().FromUtf16(text); }

void SimSystem::AnsiCaseTables(unsigned char upper[256], unsigned char lower[256]) {
  // Each table has 256 entries, one per byte value, so callers must pass arrays at least that
  // large.
  const text::CodePage& page = CodePage().Description();
  std::memcpy(upper, page.upper, 256);
  std::memcpy(lower, page.lower, 256);
}

void SimSystem::AnsiLeadBytes(bool lead[256]) { std::memcpy(lead, CodePage().Description().lead, 256); }

uint16_t SimSystem::UserDefaultLanguage() {
  std::lock_guard lock(mutex_);
  return profile_.userLanguage;
}

bool SimSystem::Is64BitWindows() {
  std::lock_guard lock(mutex_);
  return profile_.os64;
}

bool SimSystem::RunsAsAdministrator() {
  std::lock_guard lock(mutex_);
  return profile_.Privileged();
}

std::string SimSystem::ShellFolder(int csidl) {
  std::lock_guard lock(mutex_);
  return ShellFolderOf(profile_, csidl);
}

std::string SimSystem::CurrentDateText() {
  // LocaleFormatsOf picks the short date and long time pictures for the language. The tests show
  // that a language it does not list gets the United States formats.
  LocaleFormats formats = LocaleFormatsOf(UserDefaultLanguage());
  return FormatPicture(formats.shortDate, clock_.Wall(), formats);
}

std::string SimSystem::CurrentTimeText() {
  LocaleFormats formats = LocaleFormatsOf(UserDefaultLanguage());
  return FormatPicture(formats.longTime, clock_.Wall(), formats);
}

// The simulated machine keeps its clock in local time: file times are shown as stored.
std::string SimSystem::FileTimeText(uint64_t fileTime) {
  LocaleFormats formats = LocaleFormatsOf(UserDefaultLanguage());
  // Windows file times count 100-nanosecond units, so dividing by 10000 gives the milliseconds
  // WallTimeOf takes: 10000 units become 1 ms, and any remainder below 1 ms is dropped.
  const WallTime time = WallTimeOf(int64_t(fileTime / 10000));
  return FormatPicture(formats.shortDate, time, formats) + " " + FormatPicture(formats.longTime, time, formats);
}

// The simulated time passes at once.
void SimSystem::Sleep(uint32_t ms) { clock_.Advance(ms); }

bool SimSystem::DesktopCompositionEnabled() {
  std::lock_guard lock(mutex_);
  // The composition switch exists from Vista on only.
  return profile_.desktopComposition && profile_.AtLeast(6, 0) && profile_.NtFamily();
}

bool SimSystem::VisualThemesActive() {
  std::lock_guard lock(mutex_);
  // Themes need version 5.1 or later on the NT family, whatever the profile's flag says.
  return profile_.visualThemes && profile_.AtLeast(5, 1) && profile_.NtFamily();
}

OsProfile SimSystem::Profile() const {
  std::lock_guard lock(mutex_);
  return profile_;
}

void SimSystem::SetProfile(OsProfile profile) {
  std::lock_guard lock(mutex_);
  profile_ = std::move(profile);
  // The block is rebuilt from the new profile, so variables set through SetEnvironmentVariable are
  // lost. The executable path, command line and data resources stay.
  environment_ = EnvironmentOf(profile_);
}

void SimSystem::SetEnvironmentVariable(const std::string& name, std::optional<std::string> value) {
  std::lock_guard lock(mutex_);
  // Names match without regard to letter case, and only the part before "=" is compared.
  auto same = [&](const std::string& entry) { return text::EqualsNoCase(EntryName(entry), name); };
  auto it = std::find_if(environment_.begin(), environment_.end(), same);
  // No value removes the first matching entry. Removing a name that is not there does nothing.
  if (!value) {
    if (it != environment_.end()) environment_.erase(it);
    return;
  }
  std::string entry = name + "=" + *value;
  // An existing entry is overwritten in place: it keeps its position and takes the spelling of the
  // new name.
  if (it != environment_.end()) {
    *it = entry;
    return;
  }
  // The NT family keeps the block sorted; 9x adds at the end.
  auto at = environment_.end();
  // Inserts before the first entry whose upper-cased name sorts after the new one, so a sorted
  // block stays sorted: adding "B" to "A=1", "C=3" puts it between them. When no later name
  // exists, at stays at the end.
  if (profile_.NtFamily()) {
    at = std::find_if(environment_.begin(), environment_.end(), [&](const std::string& e) {
      return text::UpperCase(EntryName(e)) > text::UpperCase(name);
    });
  }
  environment_.insert(at, entry);
}

bool SimSystem::HasBuiltinGroup(uint32_t rid) {
  std::lock_guard lock(mutex_);
  // 9x has no tokens, so it reports no group membership whatever builtinGroups holds.
  if (!profile_.NtFamily()) return false;
  const auto& groups = profile_.builtinGroups;
  return std::find(groups.begin(), groups.end(), rid) != groups.end();
}

bool SimSystem::Elevated() {
  std::lock_guard lock(mutex_);
  return profile_.NtFamily() && profile_.AtLeast(6, 0) && profile_.elevated;
}

AccountName SimSystem::CurrentAccount() {
  std::lock_guard lock(mutex_);
  // Accounts on 9x carry no domain, so the domain is blanked there.
  return {profile_.userName, profile_.NtFamily() ? profile_.userDomain : std::string()};
}

std::string SimSystem::ComputerName() {
  std::lock_guard lock(mutex_);
  // A name over kLongestComputerName characters is not cut short but replaced by an empty string.
  return profile_.computerName.size() > kLongestComputerName ? std::string() : profile_.computerName;
}

std::string SimSystem::WindowsFolder() {
  std::lock_guard lock(mutex_);
  return KnownFoldersOf(profile_).windows;
}

std::string SimSystem::SystemFolder() {
  std::lock_guard lock(mutex_);
  return KnownFoldersOf(profile_).system;
}

std::string SimSystem::SystemWow64Folder() {
  std::lock_guard lock(mutex_);
  return KnownFoldersOf(profile_).systemWow64;
}

bool SimSystem::ReadFileVersionInfo(const std::string& path, FileVersionInfo& info) {
  // info is reset first, so a caller sees default values on every failure path.
  info = FileVersionInfo{};
  std::string bytes;
  if (files_.ReadWholeFile(path, bytes) != kSuccess) return false;
  return ParseVersionResource(bytes, info);
}

bool SimSystem::ReadStringResource(const std::string& modulePath, uint32_t id, std::string& text) {
  text.clear();
  std::string bytes;
  if (files_.ReadWholeFile(modulePath, bytes) != kSuccess) return false;
  pe::Image image;
  if (!pe::ParseHeaders(bytes, image)) return false;
  std::u16string wide = pe::StringResource(bytes, image, id);
  // A string resource that is absent and one that is empty both report failure and leave text
  // empty.
  if (wide.empty()) return false;
  text = Utf16ToAnsi(wide);
  return true;
}

std::optional<std::string> SimSystem::DataResource(const std::string& name) {
  std::lock_guard lock(mutex_);
  // The first case-insensitive match wins. SetDataResource keeps at most one entry per name.
  for (const auto& [n, bytes] : dataResources_)
    if (text::EqualsNoCase(n, name)) return bytes;
  return std::nullopt;
}

void SimSystem::SetDataResource(const std::string& name, std::optional<std::string> bytes) {
  std::lock_guard lock(mutex_);
  // Removing every case-insensitive match before adding keeps names unique. The stored name keeps
  // the spelling of the latest call.
  std::erase_if(dataResources_, [&](const auto& entry) { return text::EqualsNoCase(entry.first, name); });
  if (bytes) dataResources_.emplace_back(name, std::move(*bytes));
}

// The English language names the simulated machine knows, as Windows 7 reports them.
std::string SimSystem::EnglishLanguageName(uint16_t language) {
  static const struct {
    uint16_t id;
    const char* name;
  } kEnglishNames[] = {
      {0x0409, "English"},   {0x0809, "English"},   {0x0C09, "English"},  {0x1009, "English"},
      {0x0407, "German"},    {0x0C07, "German"},    {0x0807, "German"},   {0x040A, "Spanish"},
      {0x0C0A, "Spanish"},   {0x080A, "Spanish"},   {0x040C, "French"},   {0x0C0C, "French"},
      {0x0410, "Italian"},   {0x0413, "Dutch"},     {0x0813, "Dutch"},    {0x0419, "Russian"},
      {0x0411, "Japanese"},  {0x0412, "Korean"},    {0x041A, "Croatian"}, {0x081A, "Serbian"},
      {0x0C1A, "Serbian"},   {0x0436, "Afrikaans"}, {0x0404, "Chinese (Traditional)"},
      {0x0C04, "Chinese (Traditional)"},            {0x0804, "Chinese (Simplified)"},
      {0x1004, "Chinese (Simplified)"},             {0x0416, "Portuguese"}, {0x0816, "Portuguese"},
      {0x0414, "Norwegian (Bokmal)"},               {0x0814, "Norwegian (Nynorsk)"},
      {0x241A, "Serbian (Latin)"},
  };
  for (const auto& e : kEnglishNames)
    if (e.id == language) return e.name;
  // Unlike LanguageName, an unlisted language gives an empty string here.
  return {};
}

std::string SimSystem::LanguageName(uint16_t language) {
  for (const auto& entry : kLanguageNames)
    if (entry.id == language) return entry.name;
  // kLanguageNames[0] is the "Language Neutral" row.
  return kLanguageNames[0].name;
}

uint32_t SimSystem::DriveType(const std::string& root) {
  // A root without a drive letter and a colon counts as remote when the simulated file system has
  // that folder.
  if (root.size() < 2 || root[1] != ':')
    return files_.FolderExists(root) ? drive_type::kRemote : drive_type::kNoRootFolder;
  // Lower-case letters are accepted: "e:\\" is looked up as "E".
  const char letter = char(text::UpperChar(static_cast<unsigned char>(root[0])));
  if (letter < 'A' || letter > 'Z') return drive_type::kNoRootFolder;
  // A drive exists only when the host root holds a folder entry for the letter, found with the
  // ANSI code page. A missing entry or a plain file gives kNoRootFolder.
  std::string entry = host::FindEntry(files_.HostRoot(), std::string(1, letter), CodePage());
  if (entry.empty() || !host::StatOf(files_.HostRoot() + "/" + entry).isDir) return drive_type::kNoRootFolder;
  switch (files_.DriveTypeOf(letter)) {
    case sim::DriveType::Fixed: return drive_type::kFixed;
    case sim::DriveType::Removable: return drive_type::kRemovable;
    case sim::DriveType::CdRom: return drive_type::kCdRom;
    case sim::DriveType::Network: return drive_type::kRemote;
  }
  // Reached only for a sim::DriveType value outside the four listed cases.
  return drive_type::kUnknown;
}

MemoryStatus SimSystem::Memory() {
  std::lock_guard lock(mutex_);
  MemoryStatus m;
  // A 32-bit program that is not large-address aware is told 2 GiB at most.
  const uint64_t visible = profile_.process64 ? 0xFFFFFFFFull : 2ull << 30;
  // The physical size is capped at what the process can see and then cut to 32 bits: 6 GiB reads
  // as 2 GiB for a 32-bit process and as 0xFFFFFFFF for a 64-bit one.
  m.totalPhysical = uint32_t(std::min(profile_.physicalMemory, visible));
  m.haveExtended = profile_.HasExtendedMemoryStatus();
  // The extended field carries the full size, uncut, and only when the profile has the extended
  // call.
  if (m.haveExtended) m.totalPhysicalExtended = profile_.physicalMemory;
  return m;
}

int SimSystem::SystemMetric(int index) {
  std::lock_guard lock(mutex_);
  switch (index) {
    case system_metric::kScreenWidth: return profile_.screenWidth;
    case system_metric::kScreenHeight: return profile_.screenHeight;
    // Both indexes came with XP; earlier systems answer 0.
    case system_metric::kTabletPc: return profile_.tabletPc && profile_.HasNativeSystemInfo() ? 1 : 0;
    case system_metric::kMediaCenter: return profile_.mediaCenter && profile_.HasNativeSystemInfo() ? 1 : 0;
    // Any other index, known or not, answers 0.
    default: return 0;
  }
}

int SimSystem::BitsPerPixel() {
  std::lock_guard lock(mutex_);
  return profile_.bitsPerPixel;
}

int SimSystem::ScreenDpi() {
  std::lock_guard lock(mutex_);
  return profile_.dpi;
}

int SimSystem::NativeProcessorArchitecture() {
  std::lock_guard lock(mutex_);
  // -1 marks a profile without the native system info call.
  if (!profile_.HasNativeSystemInfo()) return -1;
  return profile_.os64 ? processor_architecture::kAmd64 : processor_architecture::kIntel;
}

bool SimSystem::VmwareBackdoorAnswers() {
  std::lock_guard lock(mutex_);
  return profile_.virtualMachine == VirtualMachine::kVmware;
}

bool SimSystem::VirtualPcBackdoorAnswers() {
  std::lock_guard lock(mutex_);
  return profile_.virtualMachine == VirtualMachine::kVirtualPc;
}

std::string SimSystem::Expand(std::string_view text) {
  // Expansion works on a copy of the block taken under the lock, so lookups need no lock and later
  // changes do not affect this call.
  std::vector<std::string> block = Block();
  auto lookup = [&](std::string_view name, std::string& value) {
    for (const auto& entry : block) {
      // Matches "NAME=" without regard to case. An empty name never matches, so "%%" stays
      // literal.
      if (entry.size() > name.size() && entry[name.size()] == '=' && !name.empty() &&
          text::EqualsNoCase(std::string_view(entry).substr(0, name.size()), name)) {
        value = entry.substr(name.size() + 1);
        return true;
      }
    }
    return false;
  };
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find('%', pos);
    if (open == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, open - pos));
    size_t close = text.find('%', open + 1);
    // An unterminated "%" is copied with the rest of the text as it stands: "100%" stays "100%".
    if (close == std::string_view::npos) {
      out.append(text.substr(open));
      break;
    }
    std::string value;
    if (lookup(text.substr(open + 1, close - open - 1), value)) {
      out += value;
      pos = close + 1;
    } else {
      // Keeps the opening "%" and the name, but not the closing "%", and resumes at that closing
      // "%". In "%FOO%QV_DIR%", "%FOO" is kept and "%QV_DIR%" then expands.
      out.append(text.substr(open, close - open));
      pos = close;
    }
  }
  return out;
}

std::vector<std::string> SimSystem::Block() {
  std::lock_guard lock(mutex_);
  return environment_;
}

void SimSystem::BroadcastEnvironmentChange() {
  std::lock_guard lock(mutex_);
  // The change is only counted; nothing else is notified.
  ++environmentNotices_;
}

int SimSystem::EnvironmentChangeNotices() const {
  std::lock_guard lock(mutex_);
  return environmentNotices_;
}

ErrorCode SimSystem::CreateTempFile(const std::string& folder, const std::string& prefix, std::string& path) {
  path.clear();
  // A folder longer than kLongestTempFolder fails before the file system is consulted.
  if (folder.size() > kLongestTempFolder) return kErrorFilenameExcedRange;
  if (!files_.FolderExists(folder)) return kErrorDirectory;
  // The folder is made full and given exactly one trailing backslash, so "C:\\Temp" and
  // "C:\\Temp\\" give the same base. At most three prefix characters are used: "zelx" becomes
  // "zel".
  const std::string base = winpath::IncludeTrailingBackslash(files_.FullPath(folder)) + prefix.substr(0, 3);
  // The starting number comes from the clock's low 16 bits, so a frozen clock gives the same start
  // on every call.
  uint32_t unique = uint32_t(clock_.NowMs() & 0xFFFF);
  for (uint32_t tries = 0; tries < 0xFFFF; ++tries, unique = (unique + 1) & 0xFFFF) {
    // 0 is never used: a clock of 0x12340000 gives 0, which becomes 0001.
    if (unique == 0) unique = 1;
    char hex[8];
    // Four upper-case hex digits and the terminating zero fit in hex, since unique never exceeds
    // 0xFFFF.
    std::snprintf(hex, sizeof hex, "%04X", unsigned(unique));
    std::string candidate = base + hex + ".tmp";
    // Taken names, file or folder, are skipped: with zel0001 and zel0002 present and the same
    // start, the call creates zel0003.
    if (files_.FileExists(candidate) || files_.FolderExists(candidate)) continue;
    ErrorCode error = kSuccess;
    auto writer = files_.OpenWrite(candidate, error);
    // An error from opening or closing the new empty file ends the search at once and leaves path
    // empty.
    if (!writer) return error;
    if ((error = writer->Close()) != kSuccess) return error;
    path = candidate;
    return kSuccess;
  }
  // Reached only after every number from 0001 to FFFF was found taken; 0xFFFF tries from any start
  // cover exactly that range once.
  return kErrorFileExists;
}

void SimSystem::SetExecutablePath(std::string path) {
  std::lock_guard lock(mutex_);
  executable_ = std::move(path);
}

void SimSystem::SetCommandLine(std::string commandLine) {
  std::lock_guard lock(mutex_);
  commandLine_ = std::move(commandLine);
}

}  // namespace qv::platform::sim
