// The two rule presets and the built-in macro events.
#pragma once

#include <string_view>
#include <vector>

#include "game/records.h"

namespace qintara {

// Beginners: one period per year.
Rules simpleRules();
// The classic course: quarters, factory, markets, P4, discounting.
Rules classicRules();
// classicRules() for exactly "classic", simpleRules() for anything else.
Rules rulesForPreset(std::string_view presetName);

// The five built-in macro events, in their fixed order.
std::vector<CustomEvent> builtinEvents();

}  // namespace qintara
