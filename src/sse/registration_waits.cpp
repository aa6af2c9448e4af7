/*
 * Lists the registration desk's waits for the teacher's console. registrationWaitsJSON takes the
 * waits in force from the limits and keeps at most kListedWaits of the longest. It rounds each
 * remaining time up to whole seconds, labels each with whatText, and orders the rows by address
 * and then by label before writing them as objects.
 */
#include "sse/registration_waits.h"

#include <algorithm>
#include <tuple>

#include "sse/object_writer.h"

namespace qintara {
namespace {

// Fixed labels for each kind of wait. whatText appends a person's text to the code typo label and
// a company seat to the pin typo and seat lock labels.
constexpr const char* kWhatFounding = "注册企业过于频繁";
constexpr const char* kWhatCodeTypos = "邀请码输错：";
constexpr const char* kWhatCodeFlood = "邀请码输错过多";
constexpr const char* kWhatPinTypos = "口令输错：";
constexpr const char* kWhatPinFlood = "口令输错过多";
constexpr const char* kWhatSeatLocked = "口令输错过多，暂停重登：";

// A company that findCompany no longer returns is shown by its id after '#'. For example, id 7
// gives "#7" followed by a space and the role.
std::string seatText(const Game& game, const RegistrationWait& wait) {
  const Company* c = game.findCompany(wait.companyId);
  return (c ? c->name : "#" + std::to_string(wait.companyId)) + " " + wait.role;
}

std::string whatText(const Game& game, const RegistrationWait& wait) {
  using Kind = RegistrationWait::Kind;
  switch (wait.kind) {
    case Kind::kFounding:
      return kWhatFounding;
    case Kind::kCodeTypos:
      return kWhatCodeTypos + wait.person;
    case Kind::kCodeFlood:
      return kWhatCodeFlood;
    case Kind::kPinTypos:
      return kWhatPinTypos + seatText(game, wait);
    case Kind::kPinFlood:
      return kWhatPinFlood;
    case Kind::kSeatLocked:
      return kWhatSeatLocked + seatText(game, wait);
  }
  // Reached only for a kind value outside the enum's cases, which gets an empty label.
  return {};
}

}  // namespace

Json registrationWaitsJSON(const RegistrationLimits& limits, const Game& game, int64_t nowNanos) {
  std::vector<RegistrationWait> waits = limits.waits(nowNanos);
  if (waits.size() > kListedWaits) {
    // With a greater-than comparison, nth_element moves the kListedWaits longest waits to the
    // front in no set order, and resize drops the rest. The sort below then gives the listed
    // order.
    std::nth_element(waits.begin(), waits.begin() + kListedWaits, waits.end(),
                     [](const auto& a, const auto& b) { return a.nanosLeft > b.nanosLeft; });
    waits.resize(kListedWaits);
  }
  struct Row {
    std::string address, what, id;
    int64_t secondsLeft;
  };
  std::vector<Row> rows;
  for (const RegistrationWait& wait : waits)
    rows.push_back({wait.address, whatText(game, wait), wait.id, (wait.nanosLeft + kNanosPerSecond - 1) / kNanosPerSecond});
  std::sort(rows.begin(), rows.end(),
            [](const Row& a, const Row& b) { return std::tie(a.address, a.what) < std::tie(b.address, b.what); });
  Json out = Json::array();
  for (Row& row : rows) {
    Json j;
    ObjectWriter w(j);
    w("id", std::move(row.id));
    w("address", std::move(row.address));
    w("what", std::move(row.what));
    w("secondsLeft", row.secondsLeft);
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace qintara
