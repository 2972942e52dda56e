/*
 * Turns the command line into Options and Options into a simulated Windows. ParseArguments walks
 * the arguments once, checks each option's value against its fixed set or range, and keeps bare
 * NAME=VALUE pairs as properties. WindowsArguments writes the Windows-describing options back out
 * as arguments. ProfileOf starts from the named version's stock profile and then lays the optional
 * service pack, elevation, language, code page and process width over it. WindowsText prints such
 * a profile as one line, taking the version and account names from the options.
 */
#include "tools/qvsandbox/sandbox_options.h"

#include <charconv>

namespace qv::sandbox {

const char* const kUsage =
    "usage: qvsandbox run|cycle SETUP.exe [options] [NAME=VALUE ...]\n"
    "\n"
    "  run     runs the setup (its .res, zel.lib and payload beside it) on a simulated\n"
    "          Windows and reports every change it made\n"
    "  cycle   installs, removes the product as the installed-programs list would,\n"
    "          restarts, and reports the residue (which fails the run)\n"
    "\n"
    "the simulated Windows:\n"
    "  --os 98|xp|vista|7|8|10   the version (7)\n"
    "  --sp N                    its service pack (the version's last one)\n"
    "  --bits 32|64              the system (64)\n"
    "  --user admin|standard     the account (admin)\n"
    "  --elevated yes|no         an administrator's elevation on Vista and later (yes)\n"
    "  --language LCID           the user's and system's language, e.g. 1049 or 0x0419 (1033)\n"
    "  --codepage 1252|1251|932  the ANSI code page (the language's)\n"
    "  --process 32|64           the engine as a 32-bit program (the product) or as the\n"
    "                            64-bit build runs (32)\n"
    "the machine:\n"
    "  --machine DIR             start from a machine saved by --save\n"
    "  --save DIR                keep the machine as the run left it\n"
    "the user:\n"
    "  --answers FILE            show the wizard and answer it from FILE (else silent)\n"
    "the report and checks (exit code 1 when one fails):\n"
    "  --json FILE               the report as JSON as well\n"
    "  --expect-exit N           the setup must end with exit code N\n"
    "  --no-runtime-error        the script must not stop on a runtime error\n"
    "  --exists PATH             a file, folder or registry key (HKLM\\...) must be there\n"
    "  --absent PATH             ... must not be there\n";

namespace {

// Reads the whole string as a decimal number, or as hex after a 0x or 0X prefix, so "0x0419" gives
// 1049. Trailing characters fail through end != last, as in "12a". A value outside Number's range
// also fails through ec, as "70000" does for uint16_t.
template <typename Number>
bool ParseNumber(const std::string& text, Number& out) {
  int base = 10;
  const char* first = text.data();
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    first += 2;
  }
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, out, base);
  return ec == std::errc() && end == last && first != last;
}

// An exact, case-sensitive match, so "XP" or "Yes" is refused.
bool OneOf(const std::string& value, std::initializer_list<const char*> allowed) {
  for (const char* a : allowed)
    if (value == a) return true;
  return false;
}

}  // namespace

// A repeated option keeps its last value, except --exists and --absent, which gather every path.
// An argument not starting with "--" must be NAME=VALUE, so "INSTALLDIR=C:\x" is kept while
// "-x=1", "=1" and a bare path are refused.
bool ParseArguments(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--no-runtime-error") {
      o.noRuntimeError = true;
      continue;
    }
    if (!a.starts_with("--")) {
      if (a.find('=') == std::string::npos || a[0] == '-' || a[0] == '=') {
        error = "not an option or NAME=VALUE: " + a;
        return false;
      }
      o.properties.push_back(a);
      continue;
    }
    // Every option but --no-runtime-error takes the next argument as its value, even one that
    // itself starts with "--".
    if (i + 1 >= args.size()) {
      error = a + " needs a value";
      return false;
    }
    const std::string& v = args[++i];
    // Sets the message and yields false, so `return wrong();` ends the parse in one step.
    auto wrong = [&] {
      error = "wrong value for " + a + ": " + v;
      return false;
    };
    if (a == "--os") {
      if (!OneOf(v, {"98", "xp", "vista", "7", "8", "10"})) return wrong();
      o.os = v;
    } else if (a == "--bits") {
      if (!OneOf(v, {"32", "64"})) return wrong();
      o.bits = v;
    } else if (a == "--user") {
      if (!OneOf(v, {"admin", "standard"})) return wrong();
      o.user = v;
    } else if (a == "--process") {
      if (!OneOf(v, {"32", "64"})) return wrong();
      o.process = v;
    } else if (a == "--sp") {
      int sp = 0;
      if (!ParseNumber(v, sp) || sp < 0 || sp > 9) return wrong();
      o.servicePack = sp;
    } else if (a == "--elevated") {
      if (!OneOf(v, {"yes", "no"})) return wrong();
      o.elevated = v == "yes";
    } else if (a == "--language") {
      uint16_t id = 0;
      // A zero LCID is refused; anything above 0xFFFF already fails in ParseNumber through
      // uint16_t's range.
      if (!ParseNumber(v, id) || id == 0) return wrong();
      o.language = id;
    } else if (a == "--codepage") {
      uint32_t cp = 0;
      if (!ParseNumber(v, cp) || (cp != 1252 && cp != 1251 && cp != 932)) return wrong();
      o.codePage = cp;
    } else if (a == "--expect-exit") {
      int code = 0;
      // May be negative or hex, since the full int range is read.
      if (!ParseNumber(v, code)) return wrong();
      o.expectExit = code;
    } else if (a == "--machine") {
      o.machine = v;
    } else if (a == "--save") {
      o.save = v;
    } else if (a == "--answers") {
      o.answers = v;
    } else if (a == "--json") {
      o.json = v;
    } else if (a == "--exists") {
      o.mustExist.push_back(v);
    } else if (a == "--absent") {
      o.mustNotExist.push_back(v);
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

// The four string options are always written, but the optional ones only when given, so a reloaded
// machine leaves unset ones to the profile's defaults. The language goes out in decimal:
// --language 0x0419 is saved as "1049", which ParseNumber reads back to the same value.
std::vector<std::string> WindowsArguments(const Options& o) {
  std::vector<std::string> out = {"--os", o.os, "--bits", o.bits, "--user", o.user, "--process", o.process};
  if (o.servicePack) out.insert(out.end(), {"--sp", std::to_string(*o.servicePack)});
  if (o.elevated) out.insert(out.end(), {"--elevated", *o.elevated ? "yes" : "no"});
  if (o.language) out.insert(out.end(), {"--language", std::to_string(*o.language)});
  if (o.codePage) out.insert(out.end(), {"--codepage", std::to_string(*o.codePage)});
  return out;
}

namespace {

// The ANSI code page Windows gives a language: the Cyrillic ones 1251, Japanese 932, and
// 1252 for the western ones (and for those the simulated machine has no table for).
uint32_t CodePageOf(uint16_t language) {
  // The low ten bits of an LCID are its primary language: 0x0419 & 0x3FF is 0x19, giving 1251, and
  // 0x0411 gives 0x11, giving 932.
  switch (language & 0x3FF) {
    case 0x02:  // Bulgarian
    case 0x19:  // Russian
    case 0x22:  // Ukrainian
    case 0x23:  // Belarusian
      return 1251;
    case 0x11:  // Japanese
      return 932;
    default:
      return 1252;
  }
}

}  // namespace

// An unknown os, or a 64-bit process on a 32-bit Windows, yields nothing. For "98" the bits and
// account are not passed to the profile, and the NtFamily checks below drop the service pack and
// elevation.
std::optional<platform::sim::OsProfile> ProfileOf(const Options& o) {
  using platform::sim::Account;
  using platform::sim::Bits;
  namespace p = platform::sim::profiles;
  const Bits bits = o.bits == "32" ? Bits::k32 : Bits::k64;
  const Account account = o.user == "admin" ? Account::kAdministrator : Account::kStandardUser;
  platform::sim::OsProfile profile;
  if (o.os == "98")
    profile = p::Windows98();
  else if (o.os == "xp")
    profile = p::WindowsXpSp3(bits, account);
  else if (o.os == "vista")
    profile = p::WindowsVistaSp2(bits, account);
  else if (o.os == "7")
    profile = p::Windows7Sp1(bits, account);
  else if (o.os == "8")
    profile = p::Windows8(bits, account);
  else if (o.os == "10")
    profile = p::Windows10(bits, account);
  else
    return std::nullopt;
  if (o.servicePack && profile.NtFamily()) {
    profile.version.servicePackMajor = uint16_t(*o.servicePack);
    // --sp 2 gives the text "Service Pack 2", and --sp 0 clears the text, which WindowsText then
    // uses to leave the SP part out.
    profile.version.servicePackText = *o.servicePack ? "Service Pack " + std::to_string(*o.servicePack) : "";
  }
  if (o.elevated && profile.NtFamily() && profile.administrator && profile.version.major >= 6)
    profile.elevated = *o.elevated;
  if (o.language) {
    profile.userLanguage = profile.uiLanguage = *o.language;
    profile.ansiCodePage = CodePageOf(*o.language);
  }
  // Applied after the language's own code page, so --codepage wins whatever order the two options
  // came in.
  if (o.codePage) profile.ansiCodePage = *o.codePage;
  if (o.process == "64") {
    if (!profile.os64) return std::nullopt;  // a 64-bit program needs a 64-bit Windows
    profile.process64 = true;
  }
  return profile;
}

// Reads the service pack, width, elevation, language and code page from the profile, so it shows
// the values in force, defaults included. The SP part appears only when the profile has
// service-pack text, and the elevation part only for an administrator on NT 6 or later.
std::string WindowsText(const platform::sim::OsProfile& p, const Options& o) {
  std::string out = o.os;
  if (!p.version.servicePackText.empty()) out += " SP" + std::to_string(p.version.servicePackMajor);
  out += ", " + std::string(p.os64 ? "64" : "32") + "-bit, " + o.user;
  if (p.NtFamily() && p.version.major >= 6 && p.administrator) out += p.elevated ? " (elevated)" : " (not elevated)";
  out += ", language " + std::to_string(p.userLanguage) + ", code page " + std::to_string(p.ansiCodePage);
  if (p.process64) out += ", engine as a 64-bit program";
  return out;
}

}  // namespace qv::sandbox
