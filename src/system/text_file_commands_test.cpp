#include "system/text_file_commands.h"

#include <gtest/gtest.h>

#include "support/command_fixture.h"

namespace qv::system {
namespace {

using platform::sim::FaultOp;
using platform::sim::FaultRule;

// gtest builds a new fixture for each test, so the open text file kept in the run's objects never
// carries over between tests.
class TextFileCommandsTest : public ::testing::Test {
 protected:
  TextFileCommandsTest() {
    RegisterTextFileCommands(f.table);
    f.Machine().Files().CreateFolderTree("C:\\Data");
  }

  void Put(const std::string& path, const std::string& bytes) {
    // ASSERT_EQ inside this helper ends only the helper on failure; the failure is still recorded
    // against the test.
    ASSERT_EQ(f.Machine().Files().WriteWholeFile(path, bytes), platform::kSuccess);
  }
  std::string Contents(const std::string& path) {
    std::string bytes;
    f.Machine().Files().ReadWholeFile(path, bytes);
    return bytes;
  }
  // One read: the line and the end-of-file answer.
  std::pair<std::string, std::string> Read(const std::string& path) {
    // The end-of-file variable is always named, so every read also reports TRUE or FALSE in EOF.
    f.Run("Read from Text File", {path, "LINE", "EOF"});
    return {f.store.Get("LINE"), f.store.Get("EOF")};
  }
  void Write(const std::string& path, const std::string& text, const std::string& atTop = "FALSE") {
    f.Run("Write to Text File", {path, text, atTop});
  }

  testing::CommandFixture f;
};

using Lines = std::vector<std::pair<std::string, std::string>>;

// The third read sets TRUE because nothing follows the last line break, and it closes the file;
// the fourth read opens it again from the top.
TEST_F(TextFileCommandsTest, FourReadsOfAThreeLineFileWalkItAndStartOver) {
  Put("C:\\Data\\list.txt", "one\r\ntwo\r\nthree\r\n");
  Lines got;
  for (int i = 0; i < 4; ++i) got.push_back(Read("C:\\Data\\list.txt"));
  EXPECT_EQ(got, (Lines{{"one", "FALSE"}, {"two", "FALSE"}, {"three", "TRUE"}, {"one", "FALSE"}}));
}

TEST_F(TextFileCommandsTest, LineEndsOfEveryKindAndALastLineWithoutOne) {
  // The CR of the long line's CR LF is the last byte of the first block read.
  const std::string longLine(64 * 1024 - 1, 'x');
  // "d\r\r\n" gives "d" at the first CR and then an empty line at the CR LF after it; "last" has
  // no line break but is still a line, with TRUE since nothing follows.
  Put("C:\\Data\\mixed.txt", "a\nb\rc\r\n" + longLine + "\r\nd\r\r\nlast");
  Lines got;
  for (int i = 0; i < 7; ++i) got.push_back(Read("C:\\Data\\mixed.txt"));
  EXPECT_EQ(got, (Lines{{"a", "FALSE"},
                        {"b", "FALSE"},
                        {"c", "FALSE"},
                        {longLine, "FALSE"},
                        {"d", "FALSE"},
                        {"", "FALSE"},
                        {"last", "TRUE"}}));
}

TEST_F(TextFileCommandsTest, ReadAllTakesTheRestOfTheOpenFile) {
  Put("C:\\Data\\list.txt", "one\r\ntwo\r\nthree");
  EXPECT_EQ(Read("C:\\Data\\list.txt"), std::make_pair(std::string("one"), std::string("FALSE")));
  // The prefix belongs to the path: the file is the same open file.
  EXPECT_EQ(Read("#READALL\\C:\\Data\\list.txt"),
            std::make_pair(std::string("two$NEWLINE$three"), std::string("TRUE")));
  // The read before ended the file and closed it, so this one opens it again and takes all three
  // lines.
  EXPECT_EQ(Read("#READALL\\C:\\Data\\list.txt"),
            std::make_pair(std::string("one$NEWLINE$two$NEWLINE$three"), std::string("TRUE")));
}

TEST_F(TextFileCommandsTest, TheSamePathInOtherLettersContinuesTheFile) {
  Put("C:\\Data\\list.txt", "one\r\ntwo\r\nthree\r\n");
  Read("C:\\Data\\list.txt");
  EXPECT_EQ(Read("c:\\DATA\\LIST.TXT").first, "two");
  // Another file closes the first; coming back starts it over.
  Put("C:\\Data\\other.txt", "other\r\nmore\r\n");
  EXPECT_EQ(Read("C:\\Data\\other.txt").first, "other");
  // Reading other.txt closed list.txt, so list.txt opens again at its first line.
  EXPECT_EQ(Read("C:\\Data\\list.txt").first, "one");
}

TEST_F(TextFileCommandsTest, AMissingOrEmptyFileEndsAtOnceAndKeepsTheResult) {
  f.store.Set("LINE", "before");
  // A file that cannot be opened sets only the end-of-file variable, so LINE keeps its earlier
  // value.
  EXPECT_EQ(Read("C:\\Data\\missing.txt"), std::make_pair(std::string("before"), std::string("TRUE")));
  Put("C:\\Data\\empty.txt", "");
  // An empty file opens but is at its end at once, so no line is stored and it is closed again.
  EXPECT_EQ(Read("C:\\Data\\empty.txt"), std::make_pair(std::string("before"), std::string("TRUE")));
}

TEST_F(TextFileCommandsTest, VariablesAreCreatedAndTheEndOfFileVariableIsOptional) {
  Put("C:\\Data\\list.txt", "one\r\ntwo\r\n");
  f.Run("Read from Text File", {"C:\\Data\\list.txt", "$first$", ""});
  EXPECT_EQ(f.store.Get("FIRST"), "one");
  // The result variable is created before the file is opened, so it exists even though nothing is
  // read into it.
  f.Run("Read from Text File", {"C:\\Data\\missing.txt", "NEVERSET", "ATEND"});
  EXPECT_TRUE(f.store.Exists("NEVERSET"));
  EXPECT_EQ(f.store.Get("ATEND"), "TRUE");
}

TEST_F(TextFileCommandsTest, WritingToTheFileBeingReadStartsTheNextReadAtTheTop) {
  Put("C:\\Data\\list.txt", "one\r\ntwo\r\n");
  EXPECT_EQ(Read("C:\\Data\\list.txt").first, "one");
  // The path differs from the open one only in letter case, which is enough for the write to close
  // the open file first.
  Write("C:\\Data\\LIST.txt", "zero", "TRUE");
  EXPECT_EQ(Contents("C:\\Data\\list.txt"), "zero\r\none\r\ntwo\r\n");
  EXPECT_EQ(Read("C:\\Data\\list.txt").first, "zero");
}

TEST_F(TextFileCommandsTest, WriteAddsALineAtEitherEnd) {
  struct Case {
    const char* before;  // null: no file
    const char* text;
    const char* atTop;
    const char* after;
  } cases[] = {
      {nullptr, "first", "FALSE", "first\r\n"},
      {"a\r\nb", "c", "FALSE", "a\r\nb\r\nc\r\n"},
      {"a\nb\r", "top", "TRUE", "top\r\na\r\nb\r\n"},
      {"a\r\n", "", "-1", "\r\na\r\n"},
      {"a\r\n", "x$NEWLINE$y", "$TOP$", "x\r\ny\r\na\r\n"},
  };
  // The last case's at-top parameter $TOP$ expands to this value.
  f.store.Set("TOP", "true");
  // With NEWLINE holding CR LF, x$NEWLINE$y expands to a text with a line break, which the write
  // stores as two lines.
  f.store.Set("NEWLINE", "\r\n");
  for (const auto& c : cases) {
    const std::string path = "C:\\Data\\write.txt";
    f.Machine().Files().RemoveFile(path);
    if (c.before) Put(path, c.before);
    // The "a\nb\r" case shows that lone LF and lone CR in the old text come back as CR LF.
    Write(path, c.text, c.atTop);
    EXPECT_EQ(Contents(path), c.after) << (c.before ? c.before : "(none)") << " + " << c.text;
  }
}

TEST_F(TextFileCommandsTest, WriteReplacesAReadOnlyFileAndFailsSilently) {
  Put("C:\\Data\\ro.txt", "a\r\n");
  f.Machine().Files().SetAttributes("C:\\Data\\ro.txt", platform::attr::kReadOnly | platform::attr::kHidden);
  Write("C:\\Data\\ro.txt", "b");
  EXPECT_EQ(Contents("C:\\Data\\ro.txt"), "a\r\nb\r\n");
  uint32_t bits = 0;
  f.Machine().Files().Attributes("C:\\Data\\ro.txt", bits);
  // The replaced file carries the attributes of the file written beside it, here only the archive
  // bit.
  EXPECT_EQ(bits, platform::attr::kArchive);
  // A folder that does not exist: nothing is written and the script goes on.
  Write("C:\\Nowhere\\x.txt", "b");
  // Both the file beside and the direct write for a new file fail in a missing folder; neither
  // stops the command.
  EXPECT_FALSE(f.Machine().Files().FileExists("C:\\Nowhere\\x.txt"));
}

TEST_F(TextFileCommandsTest, AFileThatCannotBeReadIsNotReplacedByTheNewLine) {
  Put("C:\\Data\\locked.txt", "precious\r\n");
  // Every open for reading of this path now fails with a sharing violation, which is not a missing
  // file, so the write returns before touching the file.
  int rule = f.Machine().Faults().Add(
      FaultRule::On(FaultOp::OpenRead, "C:\\Data\\locked.txt", platform::kErrorSharingViolation));
  Write("C:\\Data\\locked.txt", "new");
  f.Machine().Faults().Remove(rule);
  EXPECT_EQ(Contents("C:\\Data\\locked.txt"), "precious\r\n");
}

TEST_F(TextFileCommandsTest, ADiskThatFillsUpDuringTheWriteCostsTheNewLineNotTheFile) {
  std::string big(64 * 1024, 'x');
  Put("C:\\Data\\log.txt", big + "\r\n");
  // Room for half the file: writing it again in place would leave a cut-off file.
  int rule = f.Machine().Faults().Add(FaultRule::DiskFull("C:\\Data\\*", 32 * 1024));
  Write("C:\\Data\\log.txt", "one more");
  f.Machine().Faults().Remove(rule);
  EXPECT_EQ(Contents("C:\\Data\\log.txt"), big + "\r\n");
  // Nothing is left beside it either.
  std::vector<platform::DirEntry> entries;
  f.Machine().Files().ListFolder("C:\\Data", entries);
  // The file made beside log.txt was removed after its write failed.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "log.txt");
  // With room again the line is added.
  Write("C:\\Data\\log.txt", "one more");
  EXPECT_EQ(Contents("C:\\Data\\log.txt"), big + "\r\none more\r\n");
}

TEST_F(TextFileCommandsTest, TheExitStageClosesTheOpenFile) {
  Put("C:\\Data\\list.txt", "one\r\ntwo\r\n");
  Read("C:\\Data\\list.txt");
  // Open for reading, the file cannot be replaced.
  EXPECT_NE(f.Machine().Files().WriteWholeFile("C:\\Data\\list.txt", "x"), platform::kSuccess);
  // Clearing the run's objects destroys the OpenTextFile and the reader it holds, which releases
  // the file.
  f.run.objects.Clear();  // the exit stage
  EXPECT_EQ(f.Machine().Files().WriteWholeFile("C:\\Data\\list.txt", "new\r\n"), platform::kSuccess);
  EXPECT_EQ(Read("C:\\Data\\list.txt").first, "new");
}

}  // namespace
}  // namespace qv::system
