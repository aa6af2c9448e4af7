// Windows implementation of the platform layer.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <bcrypt.h>
#include <iphlpapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/platform.h"

namespace qintara::platform {
namespace fs = std::filesystem;
namespace {

void (*interruptHandler)() = nullptr;

BOOL WINAPI consoleHandler(DWORD type) {
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT || type == CTRL_CLOSE_EVENT ||
      type == CTRL_SHUTDOWN_EVENT || type == CTRL_LOGOFF_EVENT) {
    if (interruptHandler) interruptHandler();  // saves and ends the process
    return TRUE;
  }
  return FALSE;
}

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

}  // namespace

void setConsoleUtf8() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

// Windows sockets are not counted against a per-process file limit.
void raiseOpenFileLimit() {}
std::optional<long> openFileLimit() { return std::nullopt; }

void openBrowser(const std::string& url) {
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Equivalent of "rundll32 url.dll,FileProtocolHandler <url>".
  ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void onInterrupt(void (*fn)()) {
  interruptHandler = fn;
  SetConsoleCtrlHandler(consoleHandler, TRUE);
}

std::optional<fs::path> executablePath() {
  std::wstring buffer(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return std::nullopt;
  buffer.resize(n);
  return fs::path(buffer);
}

std::optional<fs::path> homeFolder() {
  PWSTR raw = nullptr;
  if (SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &raw) != S_OK) {
    CoTaskMemFree(raw);
    return std::nullopt;
  }
  fs::path p(raw);
  CoTaskMemFree(raw);
  return p;
}

std::optional<fs::path> desktopFolder() {
  PWSTR raw = nullptr;
  if (SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &raw) != S_OK) {
    CoTaskMemFree(raw);
    return std::nullopt;
  }
  fs::path p(raw);
  CoTaskMemFree(raw);
  std::error_code ec;
  if (!fs::is_directory(p, ec)) return std::nullopt;
  return p;
}

Status replaceFileDurably(const fs::path& path, std::string_view content) {
  const fs::path tmp = fs::path(path.wstring() + L".tmp");
  HANDLE file = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Status::failure("open " + tmp.string() + " failed");
  size_t written = 0;
  while (written < content.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - written, 1 << 30));
    DWORD n = 0;
    if (!WriteFile(file, content.data() + written, chunk, &n, nullptr)) {
      CloseHandle(file);
      return Status::failure("write " + tmp.string() + " failed");
    }
    written += n;
  }
  if (!FlushFileBuffers(file)) {
    CloseHandle(file);
    return Status::failure("flush " + tmp.string() + " failed");
  }
  CloseHandle(file);
  if (!MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Status::failure("rename " + tmp.string() + " failed");
  return Status::success();
}

std::FILE* openForAppend(const fs::path& path) { return _wfopen(path.c_str(), L"ab"); }

std::vector<std::string> lanIPv4Addresses() {
  std::vector<std::string> out;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG rc = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    rc = GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                              nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (rc != NO_ERROR) return out;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      if (!u->Address.lpSockaddr || u->Address.lpSockaddr->sa_family != AF_INET) continue;
      const auto* sin = reinterpret_cast<const sockaddr_in*>(u->Address.lpSockaddr);
      const uint32_t host = ntohl(sin->sin_addr.s_addr);
      if ((host >> 24) == 127 || (host >> 16) == 0xA9FE) continue;
      char text[INET_ADDRSTRLEN] = {};
      if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) out.emplace_back(text);
    }
  }
  return out;
}

std::vector<uint8_t> SystemRandom::bytes(size_t n) {
  std::vector<uint8_t> out(n);
  if (n > 0 && BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    std::abort();  // no safe fallback
  return out;
}

std::vector<uint8_t> pbkdf2Sha256(std::string_view password, const std::vector<uint8_t>& salt,
                                  uint32_t iterations, size_t length) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG) != 0)
    return {};
  std::vector<uint8_t> out(length);
  NTSTATUS rc = BCryptDeriveKeyPBKDF2(
      alg, reinterpret_cast<PUCHAR>(const_cast<char*>(password.data())), static_cast<ULONG>(password.size()),
      const_cast<PUCHAR>(salt.data()), static_cast<ULONG>(salt.size()), iterations, out.data(),
      static_cast<ULONG>(length), 0);
  BCryptCloseAlgorithmProvider(alg, 0);
  if (rc != 0) return {};
  return out;
}

}  // namespace qintara::platform
