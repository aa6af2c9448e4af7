// Keeps a file open the way Word keeps an open document: reading and writing,
// others may only read. Prints "held" once it has the file, and lets go after
// the given number of seconds (at most 120) or when killed.
//   hold_open.exe <file> <seconds>
#include <windows.h>

#include <algorithm>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &written, nullptr);
  const DWORD seconds = static_cast<DWORD>(std::min(std::max(_wtoi(argv[2]), 0), 120));
  Sleep(seconds * 1000);
  CloseHandle(file);
  return 0;
}
