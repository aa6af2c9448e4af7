#include "engine/new_game.h"

#include <algorithm>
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
  for (int32_t i = 0; i < rules.initManualLines; ++i) {
    ProdLine line = newLine(++c.nextLineId, LineKind::kManual, rules);
    line.installLeft = 0;  // the opening lines stand ready
    c.lines.push_back(line);
  }
  // In 64 bits: a teacher may set large line counts and costs.
  int64_t capital = int64_t{rules.initCash} + int64_t{rules.initManualLines > 0 ? rules.initManualLines : 0} *
                                                  int64_t{rules.lineTerms[LineKind::kManual].cost};
  c.paidInCapital = static_cast<int32_t>(std::clamp<int64_t>(capital, INT32_MIN, INT32_MAX));
  return c;
}

std::string genInviteCode(const Game& game, RandomSource& random) {
  for (;;) {
    auto b = random.bytes(2);
    unsigned v = (static_cast<unsigned>(b[0]) << 8) | b[1];
    std::string code = std::to_string(v % 9000 + 1000);
    bool taken = false;
    for (const auto& c : game.companies)
      if (c.inviteCode == code) taken = true;
    if (!taken) return code;
  }
}

}  // namespace qintara
