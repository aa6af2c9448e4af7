#include "handlers/student/bookings.h"

#include <cstddef>
#include <limits>

namespace qintara {
namespace {

// Beyond this a single change can never fit, and sums of a few stay far from
// the 64-bit limits.
constexpr int64_t kMaxChange = int64_t{1} << 40;

}  // namespace

bool fitsInt32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

Bookings& Bookings::add(int32_t& field, int64_t delta) {
  changes_.push_back({&field, delta, false});
  return *this;
}

Bookings& Bookings::set(int32_t& field, int64_t value) {
  changes_.push_back({&field, value, true});
  return *this;
}

bool Bookings::fit() const {
  for (size_t i = 0; i < changes_.size(); ++i) {
    // Walk every change of this field in order, starting from its value now.
    const int32_t* field = changes_[i].field;
    bool seenBefore = false;
    for (size_t k = 0; k < i; ++k) seenBefore = seenBefore || changes_[k].field == field;
    if (seenBefore) continue;
    int64_t value = *field;
    for (size_t k = i; k < changes_.size(); ++k) {
      if (changes_[k].field != field) continue;
      if (changes_[k].amount > kMaxChange || changes_[k].amount < -kMaxChange) return false;
      value = changes_[k].assign ? changes_[k].amount : value + changes_[k].amount;
      if (!fitsInt32(value)) return false;
    }
  }
  return true;
}

void Bookings::apply() const {
  for (const Change& c : changes_)
    *c.field = static_cast<int32_t>(c.assign ? c.amount : *c.field + c.amount);
}

}  // namespace qintara
