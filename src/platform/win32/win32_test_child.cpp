// A program the Windows tests start: it does one thing its command line names.
//   qv_test_child.exe exit N        ends with exit code N
//   qv_test_child.exe sleep MS      sleeps, then ends with 0
//   qv_test_child.exe env FILE      writes its environment block to FILE and ends
//   qv_test_child.exe cwd FILE      writes its current folder to FILE and ends
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) return 255;
  if (!std::strcmp(argv[1], "exit")) return int(std::strtoul(argv[2], nullptr, 10));
  if (!std::strcmp(argv[1], "sleep")) {
    Sleep(DWORD(std::strtoul(argv[2], nullptr, 10)));
    return 0;
  }
  FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 254;
  if (!std::strcmp(argv[1], "env")) {
    char* block = GetEnvironmentStringsA();
    for (char* entry = block; *entry; entry += std::strlen(entry) + 1) std::fprintf(out, "%s\n", entry);
    FreeEnvironmentStringsA(block);
  } else if (!std::strcmp(argv[1], "cwd")) {
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    std::fputs(folder, out);
  }
  std::fclose(out);
  return 0;
}
