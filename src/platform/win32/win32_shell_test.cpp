/*
 * Drives Win32Shell, reached through the platform's ShellOps, against real shell objects in a
 * scratch folder. Shortcuts are saved, their raw header bytes are checked and then read back. The
 * application id is set and cleared, bad paths are mapped to error codes, and a context-menu verb
 * is listed and invoked, with the clipboard as witness. The folder browser is driven from a second
 * thread that finds the dialog and presses a button. Checks that behave differently under wine are
 * detected at run time and relaxed or skipped.
 */
#include "platform/win32/win32_shell.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>
#include <commctrl.h>

#include <atomic>
#include <thread>

#include "common/text.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_scratch_folder.h"

namespace qv::platform::win32 {
namespace {

// Only ntdll under wine exports wine_get_version, so a found address marks that environment.
bool UnderWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

// A little-endian number of a shortcut's header.
uint32_t HeaderField(const std::string& bytes, size_t offset) {
  // Bytes are or-ed in lowest first. For example, 4C 00 00 00 gives 0x4C. The caller must make
  // sure offset + 4 fits in bytes.
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t(uint8_t(bytes[offset + i])) << (8 * i);
  return value;
}

// Members are built in declaration order, so the scratch folder is made from an existing platform_
// and is destroyed before it. shell_ is a reference into the same platform.
class Win32ShellTest : public ::testing::Test {
 protected:
  Win32Platform platform_;
  ScratchFolder folder_{platform_};
  Shell& shell_ = platform_.ShellOps();
};

TEST_F(Win32ShellTest, AShortcutIsARealShellLinkThatReadsBackEveryField) {
  const std::string target = folder_ / "viewer.exe";
  platform_.Files().WriteWholeFile(target, "MZ");
  ShellLink link;
  link.target = target;
  // Quotes, backslashes and a percent sign must survive the round trip byte for byte.
  link.arguments = "/view \"C:\\Photos\\100%\"";
  // The trailing backslash is compared exactly on read-back, so the shell must keep it as given.
  link.workingFolder = folder_.Path() + "\\";
  link.description = "Views photos";
  link.iconFile = target;
  link.iconIndex = 2;
  link.showCommand = show_command::kMaximized;
  const std::string path = folder_ / "Photo Viewer.lnk";
  ASSERT_EQ(shell_.SaveShortcut(path, link), kSuccess);

  // The file is the shell's own format: its header size, the shell link's class, the
  // icon index and the show command.
  std::string bytes;
  ASSERT_EQ(platform_.Files().ReadWholeFile(path, bytes), kSuccess);
  // Guards the header reads below; the last of them ends at 0x40.
  ASSERT_GE(bytes.size(), 0x4Cu);
  EXPECT_EQ(HeaderField(bytes, 0), 0x4Cu);
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x01\x14\x02\0", 4));
  EXPECT_EQ(HeaderField(bytes, 0x38), 2u);
  EXPECT_EQ(HeaderField(bytes, 0x3C), uint32_t(show_command::kMaximized));

  ShellLink back;
  ASSERT_EQ(shell_.LoadShortcut(path, back), kSuccess);
  // Paths are compared without case because the shell may hand back a differently cased path.
  EXPECT_TRUE(text::EqualsNoCase(back.target, target)) << back.target;
  EXPECT_EQ(back.arguments, link.arguments);
  EXPECT_EQ(back.workingFolder, link.workingFolder);
  EXPECT_EQ(back.description, link.description);
  EXPECT_TRUE(text::EqualsNoCase(back.iconFile, target)) << back.iconFile;
  EXPECT_EQ(back.iconIndex, 2);
  // Wine's shell link saves the show command but does not read it back.
  const bool showReadBack = !UnderWine();
  if (showReadBack) {
    EXPECT_EQ(back.showCommand, show_command::kMaximized);
  }

  // Saving again replaces the shortcut.
  link.description = "Shows photos";
  link.showCommand = show_command::kMinimizedNoActive;
  ASSERT_EQ(shell_.SaveShortcut(path, link), kSuccess);
  ASSERT_EQ(shell_.LoadShortcut(path, back), kSuccess);
  EXPECT_EQ(back.description, "Shows photos");
  ASSERT_EQ(platform_.Files().ReadWholeFile(path, bytes), kSuccess);
  // The raw header is checked again here, so the new show command is verified even where the
  // read-back below is skipped.
  EXPECT_EQ(HeaderField(bytes, 0x3C), uint32_t(show_command::kMinimizedNoActive));
  if (showReadBack) {
    EXPECT_EQ(back.showCommand, show_command::kMinimizedNoActive);
  }
}

// Any kSuccess must be backed by a value that LoadShortcut returns; setting an empty id afterwards
// must clear it.
TEST_F(Win32ShellTest, TheApplicationIdIsKeptOrTheCallSaysItCannotBe) {
  const std::string path = folder_ / "App.lnk";
  ShellLink link;
  link.target = folder_ / "app.exe";
  ASSERT_EQ(shell_.SaveShortcut(path, link), kSuccess);
  ErrorCode e = shell_.SetShortcutAppId(path, "Brelmont.PhotoViewer");
  // Never a success that kept nothing: wine's shell link takes the value and forgets it,
  // and the call says so.
  if (e == kErrorNotSupported) GTEST_SKIP() << "this shell's link property store does not keep values (wine)";
  ASSERT_EQ(e, kSuccess);
  ShellLink back;
  ASSERT_EQ(shell_.LoadShortcut(path, back), kSuccess);
  EXPECT_EQ(back.appUserModelId, "Brelmont.PhotoViewer");
  EXPECT_TRUE(text::EqualsNoCase(back.target, link.target));
  ASSERT_EQ(shell_.SetShortcutAppId(path, ""), kSuccess);
  ASSERT_EQ(shell_.LoadShortcut(path, back), kSuccess);
  EXPECT_EQ(back.appUserModelId, "");
}

// Each bad path must give the same error from both LoadShortcut and SetShortcutAppId. A folder in
// place of a file is expected to give access denied.
TEST_F(Win32ShellTest, WhatIsNoShortcutIsRefused) {
  platform_.Files().WriteWholeFile(folder_ / "readme.txt", "hello");
  struct Case {
    std::string path;
    ErrorCode error;
  } cases[] = {
      {folder_ / "missing.lnk", kErrorFileNotFound},
      {folder_ / "readme.txt", kErrorBadFormat},
      {folder_.Path(), kErrorAccessDenied},
  };
  for (const auto& c : cases) {
    ShellLink link;
    EXPECT_EQ(shell_.LoadShortcut(c.path, link), c.error) << c.path;
    EXPECT_EQ(shell_.SetShortcutAppId(c.path, "x"), c.error) << c.path;
  }
  ShellLink link;
  link.target = "C:\\x.exe";
  EXPECT_EQ(shell_.SaveShortcut(folder_ / "no\\such\\folder.lnk", link), kErrorPathNotFound);
  // The length 7 is passed explicitly so the embedded zero stays in the string; such a path must
  // be rejected as a parameter error.
  EXPECT_EQ(shell_.SaveShortcut(std::string("a\0b.lnk", 7), link), kErrorInvalidParameter);
}

TEST_F(Win32ShellTest, AVerbOfTheContextMenuIsListedAndCarriedOut) {
  const std::string file = folder_ / "photo.jpg";
  platform_.Files().WriteWholeFile(file, "picture");
  std::vector<ShellVerb> verbs;
  ASSERT_EQ(shell_.ListVerbs(file, verbs), kSuccess);
  // The canonical name finds the verb whatever the menu's language; name holds the displayed text,
  // including its accelerator ampersand.
  auto copy = std::find_if(verbs.begin(), verbs.end(), [](const ShellVerb& v) { return v.canonical == "copy"; });
  ASSERT_NE(copy, verbs.end());
  EXPECT_NE(copy->name.find('&'), std::string::npos);  // as the menu shows it

  // "Copy" puts the file on the clipboard, where this thread can see it while OLE runs.
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  // Emptying the clipboard first means the CF_HDROP check below can only pass if the verb put the
  // file there.
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  ASSERT_EQ(shell_.InvokeVerb(file, copy->name), kSuccess);
  ASSERT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
  OpenClipboard(nullptr);
  char dropped[MAX_PATH] = "";
  // Only the first dropped file is read. When there is no data, dropped stays empty and the
  // comparison below fails.
  if (HANDLE drop = GetClipboardData(CF_HDROP)) DragQueryFileA(static_cast<HDROP>(drop), 0, dropped, MAX_PATH);
  CloseClipboard();
  OleUninitialize();
  EXPECT_TRUE(text::EqualsNoCase(dropped, file)) << dropped;

  // A verb name that is not in the file's menu gives kErrorNotFound.
  EXPECT_EQ(shell_.InvokeVerb(file, "Pin to Tas&kbar"), kErrorNotFound);
  EXPECT_EQ(shell_.ListVerbs(folder_ / "missing.jpg", verbs), kErrorFileNotFound);
  // On failure the list must come back empty, even though it still held the earlier result when
  // the call was made.
  EXPECT_TRUE(verbs.empty());
  EXPECT_EQ(shell_.InvokeVerb(folder_ / "missing.jpg", "copy"), kErrorFileNotFound);
}

// EnumWindows callback. It skips windows of other processes, windows whose class is not the dialog
// class #32770, and hidden windows. Returning FALSE stops the enumeration at the first match,
// which is stored through found.
BOOL CALLBACK IsBrowser(HWND w, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  char name[16] = "";
  GetClassNameA(w, name, sizeof name);
  if (process != GetCurrentProcessId() || std::string(name) != "#32770" || !IsWindowVisible(w)) return TRUE;
  *reinterpret_cast<HWND*>(found) = w;
  return FALSE;
}

// The folder browser's own dialog, once it is up in this process.
HWND FindBrowser() {
  HWND found = nullptr;
  EnumWindows(IsBrowser, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Child-window callback that stops at the first tree-view control and stores it through found.
BOOL CALLBACK IsTree(HWND window, LPARAM found) {
  char name[32] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) != WC_TREEVIEWA) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// The text of the item the browser's folder tree has selected; empty while it has none.
std::string SelectedFolder(HWND browser) {
  HWND tree = nullptr;
  EnumChildWindows(browser, IsTree, reinterpret_cast<LPARAM>(&tree));
  if (!tree) return {};
  // TVGN_CARET asks for the selected item; null means the tree has no selection yet.
  const auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (!item) return {};
  char text[MAX_PATH] = {};
  TVITEMA data = {};
  data.mask = TVIF_TEXT;
  data.hItem = item;
  data.pszText = text;
  // The text is read with the ANSI message into a buffer of MAX_PATH characters.
  data.cchTextMax = sizeof text;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
  return text;
}

TEST_F(Win32ShellTest, TheFolderBrowserGivesTheFolderChosenOrNothing) {
  // The owner is never shown. It exists so the test can check that the dialog is owned by the
  // window it was given.
  HWND owner = CreateWindowExA(0, "STATIC", "qv owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (!owner) GTEST_SKIP() << "no windows without a display";
  struct Case {
    WORD button;
    std::optional<std::string> chosen;
  } cases[] = {{IDOK, folder_.Path()}, {IDCANCEL, std::nullopt}};
  for (const auto& c : cases) {
    std::atomic<bool> seen{false};
    HWND seenOwner = nullptr;
    // BrowseForFolder blocks in its modal loop, so this thread plays the user. It polls every 20
    // ms, up to 500 times, which is about ten seconds in all.
    std::thread user([&] {
      // The tree shows only the last path component, so that is what the selection is compared
      // with.
      const std::string start = folder_.Path().substr(folder_.Path().find_last_of('\\') + 1);
      for (int i = 0; i < 500 && !seen; ++i) {
        Sleep(20);
        HWND browser = FindBrowser();
        // The start folder is selected once the tree is filled.
        if (!browser || !text::EqualsNoCase(SelectedFolder(browser), start)) continue;
        seenOwner = GetWindow(browser, GW_OWNER);
        seen = true;
        // Posted rather than sent, so this thread does not wait on the dialog's thread.
        PostMessageA(browser, WM_COMMAND, c.button, 0);
      }
    });
    auto chosen = shell_.BrowseForFolder(reinterpret_cast<WindowHandle>(owner), "Choose the destination folder",
                                         folder_.Path());
    user.join();
    // When seen is false, the dialog never showed the start folder selected within the polling
    // time.
    ASSERT_TRUE(seen);
    EXPECT_EQ(seenOwner, owner);
    ASSERT_EQ(chosen.has_value(), c.chosen.has_value());
    if (chosen) {
      EXPECT_TRUE(text::EqualsNoCase(*chosen, *c.chosen)) << *chosen;
    }
  }
  DestroyWindow(owner);
}

}  // namespace
}  // namespace qv::platform::win32
