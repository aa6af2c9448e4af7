// Checked changes to the 32-bit amounts of the books. An action collects every
// change it is about to make, checks that each new value still fits 32 bits,
// and only then applies them all, so an absurd amount is refused instead of
// wrapping around or leaving the books half changed.
#pragma once

#include <cstdint>
#include <vector>

namespace qintara {

inline constexpr const char* kMsgOutOfRange = "数额超出系统可记录范围，操作未执行";

bool fitsInt32(int64_t value);

class Bookings {
 public:
  // field += delta, when applied.
  Bookings& add(int32_t& field, int64_t delta);
  // field = value, when applied.
  Bookings& set(int32_t& field, int64_t value);
  // Whether every field, after all its changes, stays within 32 bits.
  bool fit() const;
  // Applies the changes in order. Call only after fit() said yes.
  void apply() const;

 private:
  struct Change {
    int32_t* field;
    int64_t amount;
    bool assign;
  };
  std::vector<Change> changes_;
};

}  // namespace qintara
