/*
 * Creates fresh games and companies, and picks invitation codes that no company of the game holds
 * yet.
 */
#include "engine/new_game.h"

#include <algorithm>
#include <bitset>
#include <charconv>
#include <climits>

#include "accounting/lines.h"
#include "rules/presets.h"

namespace qintara {

Game newGame(std::string_view classId, std::string_view className, std::string_view presetName) {
  Game g;
  g.rules = rulesForPreset(presetName);
  g.schemaVer = 2;
  g.classId = classId.empty() ? kDefaultClassID : std::string(classId);
  g.className = className.empty() ? kDefaultClassName : std::string(className);
  g.year = 0;
  g.half = 0;
  g.groupMode = GroupMode::kSolo;
  g.marketPhase = MarketPhase::kIdle;
  g.paused = false;
  g.customEvents = builtinEvents();
  g.nextId = 1;
  g.version = 1;
  return g;
}

Company newCompany(int32_t id, CompanyMode mode, std::string_view name, std::string_view motto,
                   const Rules& rules) {
  Company c;
  c.id = id;
  c.mode = mode;
  c.name = name;
  c.motto = motto;
  c.cash = rules.initCash;
  c.markets[kHomeMarket] = true;
  // A class file may hold any count; the factory takes at most its 12 lines.
  const int32_t openingLines = std::clamp(rules.initManualLines, 0, kMaxLinesPerCompany);
  for (int32_t i = 0; i < openingLines; ++i) {
    // Line ids start at 1 because nextLineId is incremented before use.
    ProdLine line = newLine(++c.nextLineId, LineKind::kManual, rules);
    line.installLeft = 0;  // the opening lines stand ready
    c.lines.push_back(line);
  }
  // In 64 bits: a teacher may set large costs.
  int64_t capital = int64_t{rules.initCash} + int64_t{openingLines} * int64_t{rules.lineTerms[LineKind::kManual].cost};
  // Clamped to the int32 range; e.g. initCash 500 and 4 opening lines at cost 5 give 520.
  c.paidInCapital = static_cast<int32_t>(std::clamp<int64_t>(capital, INT32_MIN, INT32_MAX));
  return c;
}

std::optional<std::string> genInviteCode(const Game& game, RandomSource& random) {
  constexpr unsigned kFirst = 1000, kCount = 9000;
  constexpr int kDraws = 16;
  std::bitset<kCount> taken;
  for (const auto& c : game.companies) {
    const std::string& code = c.inviteCode;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), value);
    // Only four-digit decimal codes of 1000 or more mark a slot; other codes cannot collide with
    // generated ones.
    if (code.size() == 4 && ec == std::errc() && end == code.data() + code.size() && value >= kFirst)
      taken.set(value - kFirst);
  }
  if (taken.all()) return std::nullopt;
  const auto text = [](unsigned index) { return std::to_string(index + kFirst); };
  unsigned index = 0;
  for (int draw = 0; draw < kDraws; ++draw) {
    auto b = random.bytes(2);
    // Two random bytes give 0 to 65535, which is reduced modulo 9000 to an index; e.g. bytes 0x12,
    // 0x34 give 4660, so the code is 5660.
    index = ((static_cast<unsigned>(b[0]) << 8) | b[1]) % kCount;
    if (!taken.test(index)) return text(index);
  }
  // A nearly full class: the first free code after the last draw.
  for (unsigned step = 1; step < kCount; ++step) {
    const unsigned next = (index + step) % kCount;
    if (!taken.test(next)) return text(next);
  }
  return std::nullopt;
}

}  // namespace qintara
