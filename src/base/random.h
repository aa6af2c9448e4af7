// Randomness enters the game logic through a RandomSource, so tests can fix it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qintara {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // n bytes from a cryptographic random source.
  virtual std::vector<uint8_t> bytes(size_t n) = 0;
};

// n random bytes as 2n lower-case hexadecimal characters, high half first.
std::string randHex(RandomSource& random, size_t n);

// Bytes replayed from a fixed list (repeated cyclically), for tests.
class FixedRandom final : public RandomSource {
 public:
  explicit FixedRandom(std::vector<uint8_t> pattern) : pattern_(std::move(pattern)) {}
  std::vector<uint8_t> bytes(size_t n) override;

 private:
  std::vector<uint8_t> pattern_;
  size_t pos_ = 0;
};

}  // namespace qintara
