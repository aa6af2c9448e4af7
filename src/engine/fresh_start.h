// A clean start after a practice run: the same class with the same companies,
// members, roles, PINs and login tokens, every company back at its founding
// state and the class back in preparation.
#pragma once

#include "game/records.h"

namespace qintara {

// The game that follows `practice`: its class, rules, group mode, roster,
// macro events and course records; each company founded anew under the
// rules (cash, lines, capital, stage 0) with its id, form, name, motto,
// invitation code and seated members (their operation counts back at 0);
// no market, news, timers or peer ratings. Its version is the practice's
// plus one, so every page takes it as newer.
Game freshStart(const Game& practice);

}  // namespace qintara
