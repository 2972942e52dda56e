// The plain copy loop the native engine's copies are compared with under wine64: every
// file of SOURCE and its sub-folders copied to TARGET with CopyFileA, timed as the
// engine's run is, between two marker files (MARKS\loop.begin and MARKS\loop.end) whose
// modification times the benchmark reads.
//   qv_copy_loop.exe SOURCE TARGET MARKS
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// A small file written and closed, as the setup's Write to Text File does.
void Mark(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, "mark\r\n", 6, &written, nullptr);
  CloseHandle(file);
}

// Every file of SOURCE and its sub-folders copied to the same place under TARGET.
void CopyTree(const std::string& source, const std::string& target, int& copied, int& failed) {
  CreateDirectoryA(target.c_str(), nullptr);
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((source + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (name != "." && name != "..") CopyTree(source + "\\" + name, target + "\\" + name, copied, failed);
    } else if (CopyFileA((source + "\\" + name).c_str(), (target + "\\" + name).c_str(), FALSE)) {
      ++copied;
    } else {
      ++failed;
    }
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: qv_copy_loop.exe SOURCE TARGET MARKS\n");
    return 2;
  }
  const std::string source = argv[1], target = argv[2], marks = argv[3];
  Mark(marks + "\\loop.begin");
  int copied = 0, failed = 0;
  CopyTree(source, target, copied, failed);
  Mark(marks + "\\loop.end");
  std::printf("%d copied, %d failed\n", copied, failed);
  return failed ? 1 : 0;
}
