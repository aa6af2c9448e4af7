/*
 * Turns a PIN into the stored text "scheme$iterations$salt hex$hash hex" and checks a PIN against
 * such text. hashPin draws a fresh salt and uses the fixed iteration count. verifyPin parses the
 * four fields, bounds the count, recomputes with the stored salt and length, and compares the two
 * results in constant time.
 */
#include "platform/pin_hash.h"

#include <charconv>

#include "platform/platform.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// A re-login verifies under the state lock: a stored hash that asks for more
// work than this (only a hand-edited file can) is not accepted.
constexpr uint32_t kMaxPinHashIterations = 100'000;

std::string toHex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    // High nibble first: the byte 0x3c becomes "3c".
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0f];
  }
  return out;
}

bool fromHex(std::string_view hex, std::vector<uint8_t>& out) {
  if (hex.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    uint8_t b = 0;
    auto [ptr, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, b, 16);
    // The end check rejects a pair that from_chars reads only in part, such as "3g"; a sign such
    // as "-1" fails outright for an unsigned byte.
    if (ec != std::errc() || ptr != hex.data() + i + 2) return false;
    out.push_back(b);
  }
  return true;
}

// Splits "a$b$c$d" into exactly four parts.
bool splitFour(std::string_view text, std::string_view (&parts)[4]) {
  for (int i = 0; i < 3; ++i) {
    auto sep = text.find('$');
    if (sep == std::string_view::npos) return false;
    parts[i] = text.substr(0, sep);
    text.remove_prefix(sep + 1);
  }
  parts[3] = text;
  // A fourth '$' left in the last part makes five fields, which is rejected.
  return text.find('$') == std::string_view::npos;
}

}  // namespace

std::string hashPin(std::string_view pin, RandomSource& random) {
  std::vector<uint8_t> salt = random.bytes(kSaltBytes);
  std::vector<uint8_t> hash = platform::pbkdf2Sha256(pin, salt, kPinHashIterations, kHashBytes);
  // For example "pbkdf2-sha256$1000$" followed by 32 hex digits of salt and 64 of hash.
  return std::string(kScheme) + "$" + std::to_string(kPinHashIterations) + "$" + toHex(salt) + "$" + toHex(hash);
}

bool verifyPin(std::string_view pin, std::string_view stored) {
  std::string_view parts[4];
  if (!splitFour(stored, parts) || parts[0] != kScheme) return false;
  uint32_t iterations = 0;
  auto [ptr, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
  // The count must be all digits, at least 1 and at most the cap; a value that overflows uint32_t
  // fails in from_chars.
  if (ec != std::errc() || ptr != parts[1].data() + parts[1].size() || iterations == 0 || iterations > kMaxPinHashIterations)
    return false;
  std::vector<uint8_t> salt, expected;
  // The stored hash's length sets how many bytes are derived, so a hash of another length still
  // verifies; an empty hash field is refused.
  if (!fromHex(parts[2], salt) || !fromHex(parts[3], expected) || expected.empty()) return false;
  std::vector<uint8_t> actual = platform::pbkdf2Sha256(pin, salt, iterations, expected.size());
  const auto text = [](const std::vector<uint8_t>& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  // If derivation fails, actual is empty and cannot equal the non-empty expected bytes.
  return constantTimeEquals(text(actual), text(expected));
}

bool isPlainPin(std::string_view value) {
  // Exactly four bytes, so a digit in any other encoding fails.
  if (value.size() != 4) return false;
  for (char c : value)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace qintara
