// Stage numbers of a company within a period, the enumerated string values and
// their display texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace qintara {

enum Stage : int {
  kStageUnregistered = 0,
  kStageFinancing = 1,
  kStageProduction = 2,
  kStageMarketing = 3,
  kStageReporting = 4,
  kStageDone = 5,
};

// Stages 1 to 3: the period's profit is not struck yet.
inline bool periodOpen(int stage) { return stage >= kStageFinancing && stage <= kStageMarketing; }
// Stages 4 and 5: settlement has struck the period's profit.
inline bool periodSettled(int stage) { return stage == kStageReporting || stage == kStageDone; }

// Label of a stage number; empty for numbers outside 0 to 5.
const char* stageLabel(int stage);

// The enumerations stored as text. Each value's text form in files and
// payloads is its entry in the code table; kNone is the empty text of a record
// never set (a default Game, such as the empty games of the teacher view's
// slot list) and matches none of the others. Any other text (only a
// hand-edited file holds one) reads as kNone.

// The market of the current period: none open yet, the contract draft, the
// free bidding, settled.
enum class MarketPhase : uint8_t { kNone, kIdle, kDraft, kBidding, kClosed };
inline constexpr std::array<const char*, 5> kMarketPhaseCodes = {"", "idle", "draft", "bidding", "closed"};

// A company's form: one seat (the CEO holds every role) or a group of one to
// three members.
enum class CompanyMode : uint8_t { kNone, kSolo, kTrio };
inline constexpr std::array<const char*, 3> kCompanyModeCodes = {"", "solo", "trio"};

// The company forms students may found in the class; kNone, like kMixed,
// refuses neither.
enum class GroupMode : uint8_t { kNone, kSolo, kTrio, kMixed };
inline constexpr std::array<const char*, 4> kGroupModeCodes = {"", "solo", "trio", "mixed"};

// What the classroom screen shows: kNone chooses by the market phase, kRace
// always the equity race, kBoard always the live feed.
enum class ScreenView : uint8_t { kNone, kRace, kBoard };
inline constexpr std::array<const char*, 3> kScreenViewCodes = {"", "race", "board"};

// A seat on a company's board. kNone is no seat: the empty text, and any
// text that names none of the three.
enum class Role : uint8_t { kNone, kCEO, kCFO, kCMO };
inline constexpr std::array<const char*, 4> kRoleCodes = {"", "CEO", "CFO", "CMO"};

// The board seats in board order.
inline constexpr Role kRoles[] = {Role::kCEO, Role::kCFO, Role::kCMO};

// Title of a board role (kCEO -> "董事兼总经理"); empty for kNone.
const char* roleTitle(Role role);

constexpr std::span<const char* const> codesOf(MarketPhase) { return kMarketPhaseCodes; }
constexpr std::span<const char* const> codesOf(CompanyMode) { return kCompanyModeCodes; }
constexpr std::span<const char* const> codesOf(GroupMode) { return kGroupModeCodes; }
constexpr std::span<const char* const> codesOf(ScreenView) { return kScreenViewCodes; }
constexpr std::span<const char* const> codesOf(Role) { return kRoleCodes; }

template <class E>
concept TextEnum = std::is_enum_v<E> && requires(E e) { codesOf(e); };

// The text form of a value.
template <TextEnum E>
constexpr const char* codeOf(E value) {
  const auto codes = codesOf(value);
  const auto index = static_cast<size_t>(value);
  return index < codes.size() ? codes[index] : "";
}

// The value of a text form; kNone for any other text.
template <TextEnum E>
constexpr E enumOf(std::string_view code) {
  const auto codes = codesOf(E{});
  for (size_t i = 1; i < codes.size(); ++i)
    if (code == codes[i]) return static_cast<E>(i);
  return E{};
}

}  // namespace qintara
