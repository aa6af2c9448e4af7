// Prints what Windows reads from a program's resources, and which Windows
// version this is, one "key value" line each, as UTF-8:
//   os 6.1                       (the real version, whatever the probe's own manifest)
//   product <ProductName>
//   version <ProductVersion>
//   description <FileDescription>
//   manifest <number of supportedOS entries>
//   icon <number of icon images>
//   resource_probe.exe <program.exe>
#include <windows.h>

#include <string>

namespace {

void print(const std::string& key, const std::wstring& value) {
  std::string line = key + " ";
  int n = WideCharToMultiByte(CP_UTF8, 0, value.data(), static_cast<int>(value.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, value.data(), static_cast<int>(value.size()), utf8.data(), n, nullptr, nullptr);
  line += utf8 + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

std::wstring versionString(const std::wstring& exe, const wchar_t* name) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  if (size == 0) return L"(none)";
  std::string block(size, '\0');
  if (!GetFileVersionInfoW(exe.c_str(), 0, size, block.data())) return L"(none)";
  std::wstring key = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
  wchar_t* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return L"(none)";
  return std::wstring(value, length > 0 && value[length - 1] == L'\0' ? length - 1 : length);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const std::wstring exe = argv[1];

  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW os{};
  os.dwOSVersionInfoSize = sizeof os;
  auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  if (rtlGetVersion) rtlGetVersion(&os);
  print("os", std::to_wstring(os.dwMajorVersion) + L"." + std::to_wstring(os.dwMinorVersion));

  print("product", versionString(exe, L"ProductName"));
  print("version", versionString(exe, L"ProductVersion"));
  print("description", versionString(exe, L"FileDescription"));

  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 3;
  int supportedOs = 0;
  if (HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, res)));
    std::string manifest(text, SizeofResource(module, res));
    for (size_t at = manifest.find("<supportedOS"); at != std::string::npos; at = manifest.find("<supportedOS", at + 1))
      ++supportedOs;
  }
  print("manifest", std::to_wstring(supportedOs));
  int icons = 0;
  if (HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14))) {
    // A group icon directory: reserved, type, count, then one entry per image.
    const WORD* dir = static_cast<const WORD*>(LockResource(LoadResource(module, res)));
    if (dir) icons = dir[2];
  }
  print("icon", std::to_wstring(icons));
  return 0;
}
