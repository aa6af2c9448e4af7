/*
 * Hex encoding over any RandomSource, and the cyclic byte replay that tests use.
 */
#include "base/random.h"

namespace qintara {

std::string randHex(RandomSource& random, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (uint8_t b : random.bytes(n)) {
    // Byte 0xA7 gives 'a' then '7'.
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0f];
  }
  return out;
}

std::vector<uint8_t> FixedRandom::bytes(size_t n) {
  std::vector<uint8_t> out(n);
  for (auto& b : out) {
    // pos_ persists across calls: with pattern {1,2}, bytes(3) then bytes(1) gives 1,2,1 then 2.
    // An empty pattern gives zeros.
    b = pattern_.empty() ? 0 : pattern_[pos_ % pattern_.size()];
    ++pos_;
  }
  return out;
}

}  // namespace qintara
