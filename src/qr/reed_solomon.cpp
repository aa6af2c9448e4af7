#include "qr/reed_solomon.h"

namespace qintara {
namespace {

// Product of two field elements: carry-less multiplication reduced by the
// primitive polynomial 0x11D.
uint8_t gfMultiply(uint8_t a, uint8_t b) {
  unsigned product = 0;
  unsigned x = a;
  for (unsigned y = b; y != 0; y >>= 1) {
    if (y & 1) product ^= x;
    x <<= 1;
    if (x & 0x100) x ^= 0x11D;
  }
  return static_cast<uint8_t>(product);
}

}  // namespace

std::vector<uint8_t> rsGenerator(int degree) {
  std::vector<uint8_t> poly{1};
  uint8_t root = 1;  // α^k
  for (int k = 0; k < degree; ++k) {
    // poly · (x - α^k); subtraction is XOR in GF(256).
    std::vector<uint8_t> next(poly.size() + 1, 0);
    for (size_t i = 0; i < poly.size(); ++i) {
      next[i] ^= poly[i];
      next[i + 1] ^= gfMultiply(poly[i], root);
    }
    poly = std::move(next);
    root = gfMultiply(root, 2);
  }
  return poly;
}

std::vector<uint8_t> rsRemainder(const std::vector<uint8_t>& data, int count) {
  if (count <= 0) return {};
  const std::vector<uint8_t> generator = rsGenerator(count);
  // Long division, keeping only the running remainder (a shift register).
  std::vector<uint8_t> remainder(static_cast<size_t>(count), 0);
  for (uint8_t byte : data) {
    const uint8_t factor = byte ^ remainder.front();
    remainder.erase(remainder.begin());
    remainder.push_back(0);
    for (size_t i = 0; i < remainder.size(); ++i) remainder[i] ^= gfMultiply(generator[i + 1], factor);
  }
  return remainder;
}

}  // namespace qintara
