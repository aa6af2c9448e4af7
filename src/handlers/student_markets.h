// The markets a company can develop, their development terms, and the labels
// of market keys in messages.
#pragma once

#include <cstdint>
#include <string_view>

namespace qintara {

struct MarketDevelopment {
  const char* key;
  const char* label;
  int32_t costPerPeriod;
  int32_t periodsNeeded;
};

// regional, domestic, asia, intl; nullptr for any other key ("local" included:
// every company starts in it).
const MarketDevelopment* findMarketDevelopment(std::string_view key);

// "本地市场" for local, the development label for the four others, "通用市场"
// for any other key.
const char* marketLabel(std::string_view key);

}  // namespace qintara
