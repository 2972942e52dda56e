/*
 * Checks that lists written by ToCommaText read back unchanged through a table of cases. It also
 * checks how hand-written text with blanks and an unterminated quote is read, and that a list
 * stored as one item is unwrapped.
 */
#include "common/comma_text.h"

#include <gtest/gtest.h>

namespace qv::text {
namespace {

using Items = std::vector<std::string>;

TEST(CommaTextTest, WritesAndReadsBack) {
  struct Case {
    Items items;
    const char* text;
  };
  // Each text must be exactly what the writer produces and must read back to the same items.
  const Case cases[] = {
      {{"a", "b"}, "a,b"},
      {{"SOFTWARE\\A", "Name", "1"}, "SOFTWARE\\A,Name,1"},
      {{"C:\\Program Files\\App"}, "\"C:\\Program Files\\App\""},
      {{"a,b", "say \"hi\""}, "\"a,b\",\"say \"\"hi\"\"\""},
      {{"", "x", ""}, ",x,"},
      {{""}, "\"\""},
      {{}, ""},
      {{"tab\there"}, "\"tab\there\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ToCommaText(c.items), c.text);
    EXPECT_EQ(FromCommaText(c.text), c.items);
  }
}

TEST(CommaTextTest, ReadsWhatOthersWrite) {
  // An unquoted blank splits items just as a comma does.
  EXPECT_EQ(FromCommaText("a b,c"), (Items{"a", "b", "c"}));
  EXPECT_EQ(FromCommaText("  a , b  "), (Items{"a", "b"}));
  EXPECT_EQ(FromCommaText("\"unterminated"), (Items{"unterminated"}));
}

TEST(CommaTextTest, ANestedListIsUnwrapped) {
  // inner ends in a comma for its empty last item, so the outer write quotes it. Reading the outer
  // text gives one item, and unwrapping it gives back all four.
  const std::string inner = ToCommaText({"C:\\x.ini", "Section", "Key", ""});
  EXPECT_EQ(FromNestedCommaText(ToCommaText({inner})), (Items{"C:\\x.ini", "Section", "Key", ""}));
  // A one-item list holding a path with a blank is not a nested list: read plainly.
  EXPECT_EQ(FromCommaText(ToCommaText({"C:\\my folder"})), (Items{"C:\\my folder"}));
}

}  // namespace
}  // namespace qv::text
