// The values "Check Registry" gives, read from the real registry: the types as the
// system stores them, read through the registry access layer.
#include <gtest/gtest.h>

#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_test_calls.h"
#include "system/registry_commands.h"

namespace qv::system {
namespace {

using platform::RegRoot;
using platform::RegView;

// Each run writes under HKEY_CURRENT_USER in a key named with its process id.
class RegistryValueTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = "Software\\QuorvaneTest\\Values" + std::to_string(platform::win32::testing::CurrentProcessId());
    ASSERT_TRUE(access_.WriteString(RegRoot::CurrentUser, key_, "text", "some text"));
  }
  void TearDown() override {
    // The Empty subkey is deleted before its parent, and the parent before the shared
    // Software\QuorvaneTest.
    access_.DeleteKey(RegRoot::CurrentUser, key_ + "\\Empty");
    access_.DeleteKey(RegRoot::CurrentUser, key_);
    access_.DeleteKey(RegRoot::CurrentUser, "Software\\QuorvaneTest");  // when no other run uses it
  }
  // The bytes as given, under the type given, past the registry access layer.
  void Raw(const char* name, uint32_t type, const void* data, size_t size) {
    const platform::RegValue value{type, std::string(static_cast<const char*>(data), size)};
    // Writes through Win32Registry directly, so bytes and types the access layer has no writer
    // for, such as a QWORD, can be stored.
    EXPECT_EQ(registry_.WriteValue(RegRoot::CurrentUser, key_, name, value, view_), platform::kSuccess);
  }
  std::string Text(const std::string& key, const std::string& name) {
    return RegistryValueText(access_, RegRoot::CurrentUser, key, name);
  }

  platform::win32::Win32Registry registry_;
  RegView view_ = RegView::Default;
  // Declared after registry_ and view_, so both are initialized when access_ is built from them.
  RegistryAccess access_{registry_, view_};
  std::string key_;
};

TEST_F(RegistryValueTextTest, EachTypeAsTheSystemStoresIt) {
  const unsigned char binary[] = {0x01, 0xAB};
  const char multi[] = "a\0b\0";  // with the final zero of the literal: a, b, end
  const unsigned long long qword = 7;
  ASSERT_TRUE(access_.WriteExpandString(RegRoot::CurrentUser, key_, "expand", "%TEMP%\\x"));
  ASSERT_TRUE(access_.WriteDword(RegRoot::CurrentUser, key_, "minus one", 0xFFFFFFFFu));
  ASSERT_TRUE(access_.WriteMultiString(RegRoot::CurrentUser, key_, "written multi", {"one", "two"}));
  Raw("binary", platform::regtype::kBinary, binary, sizeof binary);
  // sizeof includes the literal's own zero, giving five bytes: a, zero, b, zero, zero.
  Raw("multi", platform::regtype::kMultiSz, multi, sizeof multi);
  Raw("qword", platform::regtype::kQword, &qword, sizeof qword);
  // Writing and then deleting the default value creates Empty as a key with no values, so the
  // empty name gives NO$VALUE rather than NO$KEY.
  ASSERT_TRUE(access_.WriteString(RegRoot::CurrentUser, key_ + "\\Empty", "", "default"));
  ASSERT_TRUE(access_.DeleteValue(RegRoot::CurrentUser, key_ + "\\Empty", ""));
  struct Case {
    std::string key, name, text;
  } cases[] = {
      {key_, "text", "some text"},        {key_, "expand", "%TEMP%\\x"},
      {key_, "minus one", "-1"},          {key_, "binary", "01AB"},
      {key_, "multi", "a$NEWLINE$b"},     {key_, "written multi", "one$NEWLINE$two"},
      {key_, "qword", "UNKNOWN$TYPE"},    {key_, "missing", "NO$VALUE"},
      {key_ + "\\Empty", "", "NO$VALUE"}, {key_ + "\\Missing", "text", "NO$KEY"},
  };
  // The value name is streamed with a failure, so the failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(Text(c.key, c.name), c.text) << c.name;
  // After its only value was deleted, Empty counts as empty, while key_ still holds values.
  EXPECT_TRUE(access_.KeyIsEmpty(RegRoot::CurrentUser, key_ + "\\Empty"));
  EXPECT_FALSE(access_.KeyIsEmpty(RegRoot::CurrentUser, key_));
  std::string names;
  ASSERT_TRUE(access_.ListSubKeys(RegRoot::CurrentUser, key_, names));
  // Listing key_ gives only "Empty", the one subkey the test created.
  EXPECT_EQ(names, "Empty");
}

}  // namespace
}  // namespace qv::system
