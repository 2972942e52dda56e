/*
 * Turns a setup source into script sections. Builder lexes the main text, reads the leading Setup
 * header into the sections, then walks the statements, following include lines recursively into
 * one flat list of placed statements in source order. Finish fixes the revision code, warns about
 * unlisted plug-ins, assigns command ids, plans the payload for @files lines and writes the
 * per-line columns, header pairs and parameter records. The order matters: command names need the
 * header's PluginCommand entries, ids must exist before payload planning and parameter records
 * read them, and PlanPayload sets header and media on statements before they are copied out.
 */
#include "tools/qvbuild/source_compiler.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <type_traits>

#include "common/text.h"
#include "tools/qvbuild/guid.h"
#include "tools/qvbuild/source_lexer.h"
#include "tools/qvbuild/statement_compiler.h"

namespace qv::authoring {
namespace fs = std::filesystem;
namespace {

// The main file is depth 0 and an include that would reach depth 33 is refused, so included files
// can sit at most 32 levels deep.
constexpr int kMaxIncludeDepth = 32;

// The header keys, with the number of values each takes.
struct HeaderKey {
  // The key as written in the source; lookup compares it exactly, so case matters.
  std::string_view key;
  // Inclusive bounds on the number of values after the key; HeaderLine reports a count outside
  // them and drops the line.
  size_t minValues, maxValues;
  // Non-repeatable keys are recorded in seenKeys_ and refused the second time; repeatable ones
  // append to their lists on each use.
  bool repeatable;
};
// The order of this table is the order of the list shown in the unknown-entry message.
constexpr HeaderKey kHeaderKeys[] = {
    {"ProductCode", 1, 1, false},
    {"RevisionCode", 1, 1, false},
    {"Title", 1, 1, false},
    {"Publisher", 1, 1, false},
    {"Contact", 1, 1, false},
    {"HelpLink", 1, 1, false},
    {"UpdateLink", 1, 1, false},
    {"Comments", 1, 1, false},
    {"Version", 1, 1, false},
    {"MediaMode", 1, 1, false},
    {"DefaultLanguage", 1, 1, false},
    {"LanguageChoice", 1, 1, false},
    {"FileNameCodePage", 1, 1, false},
    {"PayloadSize", 1, 1, false},
    {"PluginCommand", 1, 1, true},
    {"CompilerVariable", 2, 2, true},
    {"ComponentSize", 2, 2, true},
    {"ExtractionMap", 1, 3, true},
    {"CommandHeader", 2, 2, true},
    {"FileGroup", 1, 1, true},
    {"GroupFile", 1, 2, true},
    {"WebMediaPassword", 2, 2, true},
    {"StoredWebMediaPassword", 2, 2, true},
};

// A linear scan; returns null for any text not in the table, which HeaderLine reports with the
// full list.
const HeaderKey* FindHeaderKey(std::string_view key) {
  for (const auto& k : kHeaderKeys)
    if (k.key == key) return &k;
  return nullptr;
}

// Works from the generic form, so on any host each separator comes out as a backslash, e.g.
// sub/a.txt becomes sub\a.txt.
std::string WindowsPath(const fs::path& p) {
  std::string s = p.generic_string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// file is the path as opened; relPath is the same file relative to the main file's folder and
// feeds the default source position and the id key.
struct PlacedStatement {
  CompiledStatement statement;
  std::string file;     // for messages
  std::string relPath;  // for the source positions and the ids
};

class Builder {
 public:
  // A main path with no folder part gets "." as its folder, so relative paths always have a
  // non-empty base.
  Builder(SourceReader& reader, const CompileOptions& options, const std::string& mainPath)
      : reader_(reader), options_(options), mainPath_(mainPath) {
    fs::path dir = fs::path(mainPath).parent_path();
    mainDir_ = dir.empty() ? fs::path(".") : dir;
  }

  // Call once per Builder, since it moves out_ away. The names are built only after the header
  // because PluginCommand entries add names, and the main file is marked included first so that
  // including it is reported as a repeat.
  Compilation Run(std::string_view mainText) {
    auto lines = LexSource(mainText, mainPath_, out_.diagnostics);
    size_t first = ReadHeader(lines);
    names_ = CommandNames(plugInNames_);
    included_.insert(Normal(mainPath_));
    ReadStatements(lines, first, mainPath_, 0);
    Finish();
    return std::move(out_);
  }

 private:
  Diagnostics& D() { return out_.diagnostics; }
  script::ScriptSections& S() { return out_.sections; }

  // Lexical only, with no file system access: a/./b and a/b match, but case differences and links
  // are not folded.
  static std::string Normal(const std::string& path) { return fs::path(path).lexically_normal().string(); }

  // When lexically_relative cannot relate the file to the main folder (e.g. another root) it
  // yields an empty path and the full path is used instead; either way backslashes are written.
  std::string RelativePath(const std::string& path) const {
    fs::path rel = fs::path(path).lexically_normal().lexically_relative(mainDir_.lexically_normal());
    return WindowsPath(rel.empty() ? fs::path(path) : rel);
  }

  // --- The Setup header ---------------------------------------------------------------

  size_t ReadHeader(const std::vector<LogicalLine>& lines) {
    if (lines.empty() || !(lines[0].tokens.size() == 1 && lines[0].tokens[0].Is("Setup"))) {
      D().Error(mainPath_, lines.empty() ? Position{1, 0} : lines[0].at,
                "the source must start with a Setup header: Setup, then ProductCode and Title lines (and the other "
                "setup details), then End Setup");
      return 0;
    }
    // Kept for the later errors about missing fields and an unclosed header.
    headerAt_ = lines[0].at;
    for (size_t i = 1; i < lines.size(); ++i) {
      const auto& t = lines[i].tokens;
      if (t.size() == 2 && t[0].Is("End") && t[1].Is("Setup")) {
        CheckRequiredHeaderFields();
        // Statements start after End Setup; the required fields are checked only when the header
        // is closed.
        return i + 1;
      }
      HeaderLine(lines[i]);
    }
    // Unclosed: every line was taken as a header line, so no statements are read.
    D().Error(mainPath_, headerAt_, "the Setup header is not closed: End Setup is missing");
    return lines.size();
  }

  void HeaderLine(const LogicalLine& line) {
    const Token& keyToken = line.tokens[0];
    // A quoted key never matches, so header keys must be written bare.
    const HeaderKey* key = keyToken.quoted ? nullptr : FindHeaderKey(keyToken.text);
    if (!key) {
      std::string known;
      for (const auto& k : kHeaderKeys) known += (known.empty() ? "" : ", ") + std::string(k.key);
      D().Error(mainPath_, keyToken.at, "unknown Setup header entry \"" + keyToken.text + "\" (known: " + known + ")");
      return;
    }
    size_t count = line.tokens.size() - 1;
    if (count < key->minValues || count > key->maxValues) {
      // E.g. ExtractionMap with 4 values gives "ExtractionMap takes 1 to 3 values; 4 given".
      std::string want = key->minValues == key->maxValues
                             ? std::to_string(key->minValues)
                             : std::to_string(key->minValues) + " to " + std::to_string(key->maxValues);
      D().Error(mainPath_, keyToken.at,
                std::string(key->key) + " takes " + want + (key->maxValues == 1 ? " value" : " values") + "; " +
                    std::to_string(count) + " given (quote a value that holds blanks)");
      return;
    }
    if (!key->repeatable) {
      // The key counts as seen from here even if a value then fails to convert;
      // CheckRequiredHeaderFields and PlanPayload read this map.
      auto [it, fresh] = seenKeys_.emplace(std::string(key->key), keyToken.at);
      if (!fresh) {
        D().Error(mainPath_, keyToken.at,
                  std::string(key->key) + " is given twice (first at line " + std::to_string(it->second.line) + ")");
        return;
      }
    }
    std::vector<std::string> v;
    for (size_t k = 1; k < line.tokens.size(); ++k) {
      // One value that cannot become ANSI text drops the whole line; TokenToAnsi has already
      // reported it.
      auto ansi = TokenToAnsi(line.tokens[k], mainPath_, D());
      if (!ansi) return;
      v.push_back(*ansi);
    }
    ApplyHeader(key->key, v, line.tokens);
  }

  // v holds the converted values and t the raw tokens with t[0] the key, so t[k + 1] gives the
  // position of v[k].
  void ApplyHeader(std::string_view key, const std::vector<std::string>& v, const std::vector<Token>& t) {
    auto& s = S();
    const Position at = t[1].at;
    // Range-checks against the target's own type, so one lambda serves fields of any integer
    // width; on failure the target keeps its value and false is returned.
    auto integer = [&](auto& target, const char* what) {
      int64_t n;
      if (!text::ParseInt64(v[0], n) || n < std::numeric_limits<std::decay_t<decltype(target)>>::min() ||
          n > std::numeric_limits<std::decay_t<decltype(target)>>::max()) {
        D().Error(mainPath_, at, std::string(key) + " must be " + what);
        return false;
      }
      target = static_cast<std::decay_t<decltype(target)>>(n);
      return true;
    };
    auto guid = [&](std::string& target) {
      if (!IsGuid(v[0]))
        D().Error(mainPath_, at,
                  std::string(key) + " must be a GUID in braces, such as {0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}");
      target = v[0];
    };
    // Appends the values as one group, or none if any value is a lone $; the error position is the
    // token behind value k, clamped to the last token.
    auto list = [&](std::vector<std::string>& target, std::vector<std::string> values) {
      for (size_t k = 0; k < values.size(); ++k) {
        if (values[k] == "$") {
          D().Error(mainPath_, t[std::min(k + 1, t.size() - 1)].at,
                    "a value that is a lone \"$\" would end its script section");
          return;
        }
      }
      target.insert(target.end(), values.begin(), values.end());
    };

    if (key == "ProductCode") {
      guid(s.productCode);
    } else if (key == "RevisionCode") {
      // Kept apart from the sections because Finish lets the command-line revision code take
      // precedence.
      guid(headerRevision_.emplace());
    } else if (key == "Title") {
      s.productTitle = v[0];
    } else if (key == "Publisher") {
      s.details.publisher = v[0];
    } else if (key == "Contact") {
      s.details.contact = v[0];
    } else if (key == "HelpLink") {
      s.details.helpLink = v[0];
    } else if (key == "UpdateLink") {
      s.details.updateInfoLink = v[0];
    } else if (key == "Comments") {
      s.details.comments = v[0];
    } else if (key == "Version") {
      s.details.version = v[0];
    } else if (key == "MediaMode") {
      // A value outside the field's range is an error; one in range but not 1 to 3 only warns.
      if (integer(s.mediaMode, "a number: 1, 2 (web media) or 3") && (s.mediaMode < 1 || s.mediaMode > 3))
        D().Warning(mainPath_, at, "the engine knows the media modes 1, 2 and 3");
    } else if (key == "DefaultLanguage") {
      // Lets Finish tell a given language from an absent one, so only an absent one becomes
      // English.
      defaultLanguageSet_ = true;
      s.defaultLanguage = v[0];
    } else if (key == "LanguageChoice") {
      // Case-insensitive, so true, True and TRUE all give true; other text is an error and leaves
      // languageChoice false.
      std::string upper = text::UpperCase(v[0]);
      if (upper != "TRUE" && upper != "FALSE") D().Error(mainPath_, at, "LanguageChoice must be TRUE or FALSE");
      s.languageChoice = upper == "TRUE";
    } else if (key == "FileNameCodePage") {
      integer(s.fileNameCodePage, "a code page number, such as 1252");
    } else if (key == "PayloadSize") {
      integer(s.totalPayloadSize, "a number of bytes");
    } else if (key == "PluginCommand") {
      list(s.pluginCommands, v);
      // The raw token text becomes a command name once the header is read, so statements can call
      // this plug-in.
      plugInNames_.push_back(t[1].text);
    } else if (key == "CompilerVariable") {
      list(s.compilerVariables, v);
    } else if (key == "ComponentSize") {
      int64_t n;
      if (!text::ParseInt64(v[1], n)) D().Warning(mainPath_, t[2].at, "a component size is a number of bytes");
      list(s.componentSizes, v);
    } else if (key == "ExtractionMap") {
      list(s.extractionMap, v);
    } else if (key == "CommandHeader") {
      list(s.commandHeaderMap, v);
    } else if (key == "FileGroup") {
      // Stored as the pair (name, NEWHEADER); PlanPayload treats such names as header ids already
      // taken.
      list(s.fileGroups, {v[0], "NEWHEADER"});
    } else if (key == "GroupFile") {
      list(s.fileGroups, v);
    } else if (key == "WebMediaPassword") {
      // ScramblePassword may throw EngineError; its message becomes an error at the password token
      // and nothing is appended.
      try {
        list(s.webMediaPasswords, {v[0], script::ScramblePassword(v[1])});
      } catch (const EngineError& e) {
        D().Error(mainPath_, t[2].at, e.what());
      }
    } else if (key == "StoredWebMediaPassword") {
      list(s.webMediaPasswords, v);
    }
  }

  void CheckRequiredHeaderFields() {
    // Both missing keys are reported, each at the Setup line.
    for (const char* key : {"ProductCode", "Title"})
      if (!seenKeys_.count(key))
        D().Error(mainPath_, headerAt_,
                  std::string("the Setup header has no ") + key +
                      (std::string(key) == "ProductCode" ? " (the product's GUID, the same for every build)"
                                                         : " (the product's display title)"));
  }

  // --- Statements ---------------------------------------------------------------------

  void ReadStatements(const std::vector<LogicalLine>& lines, size_t first, const std::string& file, int depth) {
    // first skips the header lines in the main file; included files start at 0.
    for (size_t i = first; i < lines.size(); ++i) {
      const auto& t = lines[i].tokens;
      // Include checks its own word count, so an include line with extra words is reported there
      // rather than compiled as a command.
      if (t[0].Is("include")) {
        Include(lines[i], file, depth);
        continue;
      }
      // A later Setup block is reported once and skipped through its End Setup line so its entries
      // are not compiled as statements; with no End Setup the rest of the file is skipped.
      if (t.size() == 1 && t[0].Is("Setup")) {
        D().Error(file, lines[i].at, "a Setup header can only come first, in the main source");
        while (i + 1 < lines.size() && !(lines[i + 1].tokens.size() == 2 && lines[i + 1].tokens[0].Is("End") &&
                                         lines[i + 1].tokens[1].Is("Setup")))
          ++i;
        ++i;
        continue;
      }
      auto statement = CompileStatement(lines[i], names_, file, D());
      // A failing statement is dropped but reading goes on, so later errors are still reported;
      // script line indices count only the statements that compiled.
      if (statement) statements_.push_back({std::move(*statement), file, RelativePath(file)});
    }
  }

  void Include(const LogicalLine& line, const std::string& file, int depth) {
    const auto& t = line.tokens;
    if (t.size() != 2) {
      D().Error(file, t[0].at, "include takes one file name (quote it when it holds blanks)");
      return;
    }
    // Include names resolve against the including file's folder, e.g. include parts/b.txt inside
    // sub/a.txt reads sub/parts/b.txt.
    std::string path = (fs::path(file).parent_path() / fs::path(t[1].text)).lexically_normal().string();
    if (depth + 1 > kMaxIncludeDepth) {
      D().Error(file, t[1].at, "includes are nested too deeply");
      return;
    }
    // Each file is read at most once per build, so a second include anywhere, not only a cycle, is
    // an error; the path stays marked even if reading it then fails.
    if (!included_.insert(Normal(path)).second) {
      D().Error(file, t[1].at, "\"" + path + "\" is included a second time (or includes itself)");
      return;
    }
    auto text = reader_.Read(path);
    if (!text) {
      D().Error(file, t[1].at, "cannot read the included file \"" + path + "\"");
      return;
    }
    auto lines = LexSource(*text, path, D());
    // An included file that starts with Setup is refused whole, and none of its statements are
    // read.
    if (!lines.empty() && lines[0].tokens.size() == 1 && lines[0].tokens[0].Is("Setup")) {
      D().Error(path, lines[0].at, "an included file cannot have a Setup header");
      return;
    }
    ReadStatements(lines, 0, path, depth + 1);
  }

  // --- The script ---------------------------------------------------------------------

  void Finish() {
    auto& s = S();
    if (!defaultLanguageSet_) s.defaultLanguage = "English";
    // Precedence: the option, then the header's RevisionCode, then a fresh random GUID, so two
    // builds with neither get different codes.
    if (options_.revisionCode)
      s.revisionCode = *options_.revisionCode;
    else if (headerRevision_)
      s.revisionCode = *headerRevision_;
    else
      s.revisionCode = RandomGuid();
    WarnAboutUnlistedPlugIns();
    // AssignIds fills commandIds, which PlanPayload uses to make header ids and the parameter
    // records below read.
    AssignIds();
    PlanPayload();
    // Each statement adds one entry to every per-line column, keeping them index-aligned with
    // commandIds and out_.lines.
    for (const auto& p : statements_) {
      const auto& st = p.statement;
      s.commandNames.push_back(st.name);
      s.lineFlags.push_back(st.flag);
      s.lineMediaFolders.push_back(st.media.value_or(""));
      s.sourcePositions.push_back(st.position.value_or(p.relPath + "*" + std::to_string(st.at.line - 1)));
      out_.lines.push_back({p.file, st.at.line});
    }
    // Line header ids go after the header's CommandHeader pairs as (id, statement index), e.g. a
    // @header on the third compiled statement gives the pair (id, "2").
    for (size_t i = 0; i < statements_.size(); ++i) {
      const auto& st = statements_[i].statement;
      if (!st.header) continue;
      // A malformed id only warns and is stored as written.
      if (st.header->empty() || st.header->size() > 8 ||
          st.header->find_first_not_of("0123456789ABCDEF") != std::string::npos)
        D().Warning(statements_[i].file, st.at, "a header id is 1 to 8 upper-case hexadecimal digits");
      s.commandHeaderMap.push_back(*st.header);
      s.commandHeaderMap.push_back(std::to_string(i));
    }
    // Only statements with a record get a parameter line: the command id followed by the
    // parameters.
    for (size_t i = 0; i < statements_.size(); ++i) {
      const auto& st = statements_[i].statement;
      if (!st.hasRecord) continue;
      s.parameterLines.push_back(s.commandIds[i]);
      s.parameterLines.insert(s.parameterLines.end(), st.parameters.begin(), st.parameters.end());
    }
  }

  // The lines with @files get their header id (made from the command id unless given),
  // their media block ("OFFLINE\" unless given) and their file groups; the payload size
  // is theirs unless the header gives one.
  void PlanPayload() {
    auto& s = S();
    std::vector<size_t> lines;
    for (size_t i = 0; i < statements_.size(); ++i) {
      const auto& p = statements_[i];
      // @files on a command that takes no payload is an error; on a rem: line (name Comment) it is
      // skipped without a message.
      if (!p.statement.files) continue;
      if (!TakesPayload(p.statement.idName))
        D().Error(p.file, p.statement.filesAt,
                  "@files belongs to Install Files, Install Assembly, Install Service and Install ODBC Driver lines");
      else if (p.statement.name != "Comment")  // commented out: nothing to install
        lines.push_back(i);
    }
    if (lines.empty()) return;

    // Header ids taken: the header's tables, the other lines' @header, then each @files line's.
    std::set<std::string> headers;
    // commandHeaderMap holds (id, line) pairs, so only even indices are ids; at this point it
    // holds only the header's CommandHeader pairs, since Finish appends line pairs later.
    for (size_t i = 0; i < s.commandHeaderMap.size(); i += 2) headers.insert(s.commandHeaderMap[i]);
    // The i + 1 bound ignores a trailing unpaired entry.
    for (size_t i = 0; i + 1 < s.fileGroups.size(); i += 2)
      if (s.fileGroups[i + 1] == "NEWHEADER") headers.insert(s.fileGroups[i]);
    for (const auto& p : statements_)
      if (p.statement.header && !p.statement.files) headers.insert(*p.statement.header);
    for (size_t i : lines) {
      const auto& p = statements_[i];
      // Explicit @header ids on @files lines must differ from all ids taken so far and from each
      // other; of two equal ones, the first is accepted.
      if (p.statement.header && !headers.insert(*p.statement.header).second)
        D().Error(p.file, p.statement.filesAt,
                  "the header id " + *p.statement.header +
                      " already names another line's items; each @files line needs its own (leave out @header and "
                      "the builder makes one)");
    }

    PayloadPlanner planner(s, D());
    for (size_t i : lines) {
      auto& p = statements_[i];
      auto& st = p.statement;
      if (!st.header) {
        // A made id is the 8 hex digits after the command id's opening brace; on a clash,
        // name-based GUIDs of the command id with counter 1, 2, and so on are tried until one is
        // free.
        std::string made = s.commandIds[i].substr(1, 8);
        for (int n = 1; headers.count(made); ++n)
          made = NameBasedGuid({}, s.commandIds[i] + "\n" + std::to_string(n)).substr(1, 8);
        headers.insert(made);
        st.header = made;
      }
      if (!st.media) st.media = "OFFLINE\\";
      // The folder may be written with either separator and resolves against the folder of the
      // file holding the line, not the main file.
      std::string written = *st.files;  // either separator, as on Windows
      std::replace(written.begin(), written.end(), '\\', '/');
      std::string folder = (fs::path(p.file).parent_path() / fs::path(written)).lexically_normal().string();
      planner.AddLine({st.idName, folder, *st.header, *st.media, p.file, st.filesAt});
    }
    // The planner's total becomes the payload size only when the header gave no PayloadSize.
    if (!seenKeys_.count("PayloadSize")) s.totalPayloadSize = static_cast<int64_t>(planner.TotalSize());
    out_.payload = planner.Files();
  }

  void WarnAboutUnlistedPlugIns() {
    // Warns once per name, at its first use, for a built-in plug-in command that no PluginCommand
    // entry lists.
    std::set<std::string> warned;
    for (const auto& p : statements_) {
      const CommandInfo* command = FindCommand(p.statement.name);
      if (!command || command->group != Group::PlugIns || names_.IsPlugIn(p.statement.name)) continue;
      if (warned.insert(p.statement.name).second)
        D().Warning(p.file, p.statement.at,
                    "\"" + p.statement.name +
                        "\" runs as a plug-in only when the Setup header lists it: add "
                        "PluginCommand \"" +
                        p.statement.name + "\"");
    }
  }

  // Ids given with @id are kept; the others are made from the product code, the file, the
  // command and its first parameter, so that they survive a rebuild and edits elsewhere.
  void AssignIds() {
    auto& ids = S().commandIds;
    // Index-aligned with statements_; given ids are filled first, made ids second.
    ids.assign(statements_.size(), "");
    std::map<std::string, size_t> used;  // upper-case id -> statement
    for (size_t i = 0; i < statements_.size(); ++i) {
      const auto& st = statements_[i].statement;
      if (!st.id) continue;
      // A non-GUID @id only warns and is still used.
      if (!IsGuid(*st.id)) D().Warning(statements_[i].file, st.at, "the id " + *st.id + " is not a GUID in braces");
      // Given ids clash case-insensitively; a repeated id is reported and still kept on its line.
      auto [it, fresh] = used.emplace(text::UpperCase(*st.id), i);
      if (!fresh) {
        const auto& other = statements_[it->second];
        D().Error(
            statements_[i].file, st.at,
            "the id " + *st.id + " is already used at " + other.file + ":" + std::to_string(other.statement.at.line));
      }
      ids[i] = *st.id;
    }
    // The product code is the namespace, so the same source under another product code gets other
    // ids.
    GuidBytes space = ParseGuid(S().productCode).value_or(GuidBytes{});
    std::map<std::string, int> occurrences;
    for (size_t i = 0; i < statements_.size(); ++i) {
      const auto& st = statements_[i].statement;
      if (st.id) continue;
      // idName is the name from before rem:, so commenting a line out keeps its id. Lines sharing
      // a key get counters 0, 1 and so on in source order, so swapping two such lines swaps their
      // ids while edits elsewhere leave them unchanged.
      std::string key =
          statements_[i].relPath + "\n" + st.idName + "\n" + (st.parameters.empty() ? std::string() : st.parameters[0]);
      std::string id;
      // Retries with the next counter value while the made id equals one already used.
      do {
        id = NameBasedGuid(space, key + "\n" + std::to_string(occurrences[key]++));
      } while (used.count(id));
      used.emplace(id, i);
      ids[i] = id;
    }
  }

  SourceReader& reader_;
  // Held by reference, so the caller's options must outlive Run.
  const CompileOptions& options_;
  std::string mainPath_;
  fs::path mainDir_;
  Compilation out_;
  CommandNames names_;
  std::vector<std::string> plugInNames_;
  // Non-repeatable header keys with the position of their first use.
  std::map<std::string, Position> seenKeys_;
  std::optional<std::string> headerRevision_;
  bool defaultLanguageSet_ = false;
  Position headerAt_;
  // Normalized paths of every file read or attempted, the main file included.
  std::set<std::string> included_;
  std::vector<PlacedStatement> statements_;
};

}  // namespace

std::optional<std::string> DiskSourceReader::Read(const std::string& path) {
  // Binary mode keeps the bytes as they are, line ends included; a file that cannot be opened
  // reads as absent.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::string> MemorySourceReader::Read(const std::string& path) {
  // Tries the normalized path first, then the path as given, so tests may key files either way.
  auto it = files.find(fs::path(path).lexically_normal().string());
  if (it == files.end()) it = files.find(path);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

Compilation CompileSource(const std::string& mainPath, SourceReader& reader, const CompileOptions& options) {
  auto text = reader.Read(mainPath);
  if (!text) {
    Compilation c;
    // An unreadable main file gives one error at a default position and empty sections; no Builder
    // runs.
    c.diagnostics.Error(mainPath, {}, "cannot read the source file");
    return c;
  }
  return Builder(reader, options, mainPath).Run(*text);
}

Compilation CompileText(std::string_view text, const std::string& mainPath, SourceReader& reader,
                        const CompileOptions& options) {
  // mainPath still sets where includes resolve and how source positions and ids are keyed.
  return Builder(reader, options, mainPath).Run(text);
}

}  // namespace qv::authoring
