/*
 * A table of the markets a company can develop, with lookup by key and labels for messages.
 */
#include "handlers/student_markets.h"

namespace qintara {
namespace {

// The columns follow the struct order: key, label, cost per period, periods needed. Regional costs
// 2 per period for 1 period.
constexpr MarketDevelopment kDevelopments[] = {
    {"regional", "区域市场", 2, 1},
    {"domestic", "国内市场", 3, 2},
    {"asia", "亚洲市场", 4, 3},
    {"intl", "国际市场", 5, 4},
};

}  // namespace

const MarketDevelopment* findMarketDevelopment(std::string_view key) {
  for (const MarketDevelopment& m : kDevelopments)
    if (key == m.key) return &m;
  return nullptr;
}

const char* marketLabel(std::string_view key) {
  if (key == "local") return "本地市场";
  if (const MarketDevelopment* m = findMarketDevelopment(key)) return m->label;
  // Any key that is neither local nor in the table falls back to this generic label.
  return "通用市场";
}

}  // namespace qintara
