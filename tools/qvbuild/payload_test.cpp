// The payload of @files lines: the tables the engine reads and the layout it finds the
// files in, checked the way the engine resolves a file group entry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "common/text.h"
#include "tools/qvbuild/decompiler.h"
#include "tools/qvbuild/payload_layout.h"
#include "tools/qvbuild/source_compiler.h"
#include "zel/posix_io.h"
#include "zel/zel_test_support.h"
#include "zel/zip_reader.h"

namespace qv::authoring {
namespace {
namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every build in these tests passes this same revision code, so only the source differs between
// compilations.
const std::string kRevision = "{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE}";

// Each line of extra lands before End Setup and moves the body down by one, so a message position
// such as setup.qvs:6:28 holds only with no extra.
std::string Header(int mediaMode, const std::string& extra = "") {
  return "Setup\n"
         "  ProductCode {11111111-2222-4333-8444-555555555555}\n"
         "  Title Demo\n"
         "  MediaMode " +
         std::to_string(mediaMode) + "\n" + extra + "End Setup\n";  // the body starts on line 6 without extras
}

class Payload : public ::testing::Test {
 protected:
  // Byte counts are 6, 10, 11, 5, 7 and 10, which the payload size checks add up.
  void SetUp() override {
    // Two files named readme.txt in different folders, and one below a second level.
    Put("payload/app.exe", "MZ-app");
    Put("payload/readme.txt", "top readme");
    Put("payload/docs/readme.txt", "docs readme");
    Put("payload/docs/guide/a.txt", "guide");
    Put("service/svc.exe", "service");
    Put("service/x64/svc64.dll", "service 64");
  }

  void Put(const std::string& relative, const std::string& bytes) {
    fs::path p = fs::path(dir_.Path()) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }

  // The source replaces any earlier setup.qvs, and @files folders resolve against this folder, as
  // the missing-folder message shows.
  Compilation Build(const std::string& source) {
    Put("setup.qvs", source);
    DiskSourceReader reader;
    CompileOptions options;
    options.revisionCode = kRevision;
    return CompileSource(dir_ / "setup.qvs", reader, options);
  }

  static std::vector<std::string> Messages(const Compilation& c) {
    std::vector<std::string> out;
    for (const auto& d : c.diagnostics.All()) out.push_back(FormatDiagnostic(d));
    return out;
  }

  std::string Out() const { return dir_ / "out"; }

  zel::test::TempFolder dir_;
};

// The pairs of a file group, as the engine walks it.
std::vector<std::pair<std::string, std::string>> Group(const script::ScriptSections& s, const std::string& header) {
  // Returns the (source, destination) pairs that follow the given header, starting two entries
  // after it and stopping at the end of the table or at NEWHEADER; empty when the header is
  // absent.
  std::vector<std::pair<std::string, std::string>> pairs;
  auto at = std::find(s.fileGroups.begin(), s.fileGroups.end(), header);
  if (at == s.fileGroups.end()) return pairs;
  // The entry right after the header is skipped; q indexes the destination, so it starts three
  // past the header and steps by two.
  for (size_t q = (at - s.fileGroups.begin()) + 3; q < s.fileGroups.size() && s.fileGroups[q] != "NEWHEADER"; q += 2)
    pairs.emplace_back(s.fileGroups[q - 1], s.fileGroups[q]);
  return pairs;
}

// A missing file yields a marker naming the path instead of bytes, so a failed comparison shows
// which file was looked for.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing " + path + ">";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the engine's data folder holds at a source path once the media are in place:
// modes 1 and 3 read out/data\; mode 2 copies out/offline\ to the cache's OFFLINE\ and
// extracts each web archive, moving each mapped file to its destination folder.
std::string DeliveredBytes(const script::ScriptSections& s, const std::string& out, const std::string& sourcePath) {
  // Outside mode 2 the source path, block included, is looked up below out/data.
  if (s.mediaMode != 2) return ReadHost(HostPathOf(out + "/data", sourcePath));
  // The block is everything before the first backslash, e.g. Web Pack from Web
  // Pack\1A2B3C4D\FOLDERID\app.exe.
  std::string block = sourcePath.substr(0, sourcePath.find('\\'));
  // substr(8) drops OFFLINE and its backslash, so OFFLINE\1A2B3C4D\FOLDERID\app.exe is read as
  // 1A2B3C4D\FOLDERID\app.exe below out/offline.
  if (text::EqualsNoCase(block, "OFFLINE")) return ReadHost(HostPathOf(out + "/offline", sourcePath.substr(8)));
  const auto& map = s.extractionMap;
  // Triples of block, path inside the archive and destination folder; the bound skips a trailing
  // partial triple.
  for (size_t i = 0; i + 2 < map.size(); i += 3) {
    std::string inner = map[i + 1];
    std::string name = inner.substr(inner.rfind('\\') + 1);
    if (!text::EqualsNoCase(map[i], block) || map[i + 2] + name != sourcePath) continue;
    zel::PosixIo io;
    std::unique_ptr<zel::ZipReader> reader;
    // The block's archive is out/BLOCK.7zip; a failing Open ends the lookup with a marker.
    if (zel::ZipReader::Open(io, HostPathOf(out, map[i] + ".7zip"), reader)) return "<no archive>";
    for (const auto& e : reader->Entries()) {
      if (e.name != map[i] + "\\" + inner) continue;
      std::string bytes;
      reader->ReadEntry(e, [&](const char* d, size_t n) {
        bytes.append(d, n);
        return zel::Error{};
      });
      return bytes;
    }
    return "<not in the archive>";
  }
  return "<not in the extraction map>";
}

TEST_F(Payload, FilesLinesGiveTheirGroupsHeadersAndALayoutTheEngineFindsThemIn) {
  // The four payload cases differ only in mode and block, so their groups match; in the two flat
  // cases the x64 sub-folder leaves no trace in the destination.
  struct Case {
    const char* what;
    int mode;
    std::string statement;
    std::string block;
    // Per file in name order: its name below the folder's files and its destination.
    std::vector<std::pair<std::string, std::string>> files;
    bool archive;  // a web block's archive and extraction map
  } cases[] = {
      {"mode 1, sub-folders kept",
       1,
       "Install Files \"\" \"\" $TARGETDIR$ @files payload @header 1A2B3C4D",
       "OFFLINE",
       {{"app.exe", ""}, {"a.txt", "docs\\guide"}, {"readme.txt", "docs"}, {"readme.txt", ""}},
       false},
      {"mode 3 with a named block, below data\\ as well",
       3,
       "Install Files \"\" \"\" $TARGETDIR$ @files payload/ @header 1A2B3C4D @media Extras\\",
       "Extras",
       {{"app.exe", ""}, {"a.txt", "docs\\guide"}, {"readme.txt", "docs"}, {"readme.txt", ""}},
       false},
      {"mode 2, the offline block",
       2,
       "Install Files \"\" \"\" $TARGETDIR$ @files payload @header 1A2B3C4D",
       "OFFLINE",
       {{"app.exe", ""}, {"a.txt", "docs\\guide"}, {"readme.txt", "docs"}, {"readme.txt", ""}},
       false},
      {"mode 2, a web block",
       2,
       "Install Files \"\" \"\" $TARGETDIR$ @files payload @header 1A2B3C4D @media \"Web Pack\\\"",
       "Web Pack",
       {{"app.exe", ""}, {"a.txt", "docs\\guide"}, {"readme.txt", "docs"}, {"readme.txt", ""}},
       true},
      {"a service takes its files flat, its program last (the engine runs the last file)",
       2,
       "Install Service \"\" $TARGETDIR$ @files service @header 1A2B3C4D @media Svc\\",
       "Svc",
       {{"svc64.dll", ""}, {"svc.exe", ""}},
       true},
      {"an assembly's line is the name the uninstall removes it from the cache by",
       1,
       "Install Assembly \"\" $TARGETDIR$ @files service @header 1A2B3C4D",
       "OFFLINE",
       {{"svc.exe", "svc"}, {"svc64.dll", "svc64"}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Out());
    Compilation built = Build(Header(c.mode) + "Set Variable A 1\n" + c.statement + "\n");
    ASSERT_TRUE(built.Ok()) << ::testing::PrintToString(Messages(built));
    const auto& s = built.sections;

    EXPECT_THAT(s.commandHeaderMap, ElementsAre("1A2B3C4D", "1"));
    EXPECT_EQ(s.lineMediaFolders[1], c.block + "\\");
    auto group = Group(s, "1A2B3C4D");
    ASSERT_EQ(group.size(), c.files.size());
    std::map<std::string, std::string> folderIds;  // host folder -> folder id
    int64_t total = 0;
    for (size_t k = 0; k < group.size(); ++k) {
      const auto& [source, destination] = group[k];
      EXPECT_EQ(destination, c.files[k].second);
      // BLOCK\HEADER\FOLDERID\NAME, one folder id per sub-folder.
      std::string prefix = c.block + "\\1A2B3C4D\\";
      ASSERT_EQ(source.substr(0, prefix.size()), prefix) << source;
      // The folder id is taken as exactly eight characters and the rest must be a backslash and
      // the file name, so an id of any other length fails here.
      std::string folderId = source.substr(prefix.size(), 8);
      EXPECT_EQ(source.substr(prefix.size() + 8), "\\" + c.files[k].first);
      // Group entry k and payload file k must describe the same file; emplace keeps the first id
      // seen for a host folder, so every later file from that folder must carry the same id.
      auto [known, fresh] = folderIds.emplace(fs::path(built.payload[k].hostPath).parent_path().string(), folderId);
      EXPECT_EQ(known->second, folderId);
      total += static_cast<int64_t>(built.payload[k].size);
    }
    if (c.files.size() == 4) {
      EXPECT_EQ(folderIds.size(), 3u) << "three sub-folders, three folder ids";
    }
    EXPECT_EQ(s.totalPayloadSize, total);
    // Three map entries per file for a web block, none otherwise; the four-file web case gives 12.
    EXPECT_EQ(s.extractionMap.size(), c.archive ? 3 * c.files.size() : 0u);

    // The layout is checked by resolving each source path as the engine would and comparing with
    // the host file the builder read.
    LayoutReport layout = WritePayloadLayout(s, built.payload, Out());
    ASSERT_TRUE(layout.Ok()) << layout.error;
    for (size_t k = 0; k < group.size(); ++k)
      EXPECT_EQ(DeliveredBytes(s, Out(), group[k].first), ReadHost(built.payload[k].hostPath)) << group[k].first;
    // Mode 2 never writes data; an offline folder appears only for its OFFLINE block and an
    // archive only for a web block.
    EXPECT_EQ(fs::exists(Out() + "/data"), c.mode != 2);
    EXPECT_EQ(fs::exists(Out() + "/offline"), c.mode == 2 && !c.archive);
    EXPECT_EQ(fs::exists(Out() + "/" + c.block + ".7zip"), c.archive);
  }
}

// Lines without @header get a generated id, a line without @files gets no media folder, and a
// PayloadSize in the Setup block replaces the computed total.
TEST_F(Payload, HeaderIdsAreMadeWhenNotGivenAndTheHeaderPayloadSizeWins) {
  Compilation built = Build(Header(1) +
                            "Install Files \"\" \"\" $TARGETDIR$ @files payload\n"
                            "Install Files \"\" \"\" $TARGETDIR$\\b @files service\n"
                            "Write Registry @header 0000AAAA\n");
  ASSERT_TRUE(built.Ok()) << ::testing::PrintToString(Messages(built));
  const auto& map = built.sections.commandHeaderMap;
  ASSERT_EQ(map.size(), 6u);
  // A generated id is characters 1 to 8 of the line's command id, so the two Install Files lines
  // get different ones.
  EXPECT_EQ(map[0], built.sections.commandIds[0].substr(1, 8));
  EXPECT_NE(map[0], map[2]);
  EXPECT_EQ(built.sections.lineMediaFolders[0], "OFFLINE\\");
  EXPECT_EQ(built.sections.lineMediaFolders[2], "");
  EXPECT_EQ(Group(built.sections, map[2]).size(), 2u);
  // All six fixture files: payload's four (6+10+11+5) and service's two (7+10), 49 bytes.
  EXPECT_EQ(built.sections.totalPayloadSize, 6 + 10 + 11 + 5 + 7 + 10);

  // Here the header states 99 bytes, which wins over the 32 the payload folder holds.
  Compilation fixed = Build(Header(1, "  PayloadSize 99\n") + "Install Files \"\" \"\" x @files payload\n");
  ASSERT_TRUE(fixed.Ok());
  EXPECT_EQ(fixed.sections.totalPayloadSize, 99);
}

TEST_F(Payload, FaultsAreReportedAtTheLine) {
  Put("plain.txt", "x");
  Put("cases/A.txt", "1");
  Put("cases/a.txt", "2");
  Put("cyrillic/\xD0\xB6.txt", "zh");  // U+0436, not in 1252
  Put("accent/\xC3\xA9.txt", "e");     // U+00E9, in 1252 but not in 1251
  struct Case {
    std::string extraHeader, statement, message;
  } cases[] = {
      {"", "Install Files a b c @files missing",
       "setup.qvs:6:28: the folder \"" + dir_.Path() + "/missing\" of @files does not exist"},
      {"", "Install Files a b c @files plain.txt", "of @files is not a folder"},
      {"", "Write Registry @files payload", "@files belongs to Install Files, Install Assembly"},
      {"", "Install Files a b c @files cases", "would both be installed as \"a.txt\""},
      {"", "Install Service a b @files payload", "would both be installed as \"readme.txt\""},
      {"", "Install Files a b c @files cyrillic", "has no byte in the ANSI code page (1252)"},
      {"  FileNameCodePage 1251\n", "Install Files a b c @files accent", "file-name code page 1251"},
      {"  FileNameCodePage 1250\n", "Install Files a b c @files accent", "against code page 1250"},
      {"", "Install Files a b c @files payload @media OFFLINE", "with its trailing backslash"},
      {"", "Install Files a b c @files payload @header 0000AAAA\nWrite Registry @header 0000AAAA",
       "the header id 0000AAAA already names another line's items"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    Compilation built = Build(Header(2, c.extraHeader) + c.statement + "\n");
    EXPECT_FALSE(built.Ok());
    EXPECT_THAT(Messages(built), Contains(HasSubstr(c.message)));
  }
  // Install ODBC Driver with two files still builds, but warns which file, the first in name
  // order, is registered as the driver.
  Compilation odbc = Build(Header(1) + "Install ODBC Driver \"\" Demo x @files service\n");
  EXPECT_TRUE(odbc.Ok());
  EXPECT_THAT(Messages(odbc), ElementsAre(HasSubstr("warning: the driver registered is the first file of the group "
                                                   "(in name order), \"svc.exe\"")));
  // A line switched off into a comment installs nothing and is no fault.
  Compilation commented = Build(Header(1) + "rem: Install Files a b c @files missing\n");
  EXPECT_TRUE(commented.Ok()) << ::testing::PrintToString(Messages(commented));
  EXPECT_TRUE(commented.sections.fileGroups.empty());
}

TEST_F(Payload, ADecompiledSetupBuildsTheSameScript) {
  Compilation built = Build(Header(2) +
                            "Install Files \"\" \"\" $TARGETDIR$ @files payload @media Web\\\n"
                            "Install Files \"\" \"\" $TARGETDIR$ @files service\n");
  ASSERT_TRUE(built.Ok()) << ::testing::PrintToString(Messages(built));
  Decompilation d = Decompile(built.sections);
  EXPECT_THAT(d.notes, ElementsAre());
  MemorySourceReader reader;
  Compilation again = CompileText(d.source, "decompiled.qvs", reader);
  ASSERT_TRUE(again.Ok());
  EXPECT_EQ(script::WriteScript(again.sections), script::WriteScript(built.sections));
}

}  // namespace
}  // namespace qv::authoring
