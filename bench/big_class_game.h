// The big class of the benchmarks: K trio companies after a few years of play,
// with full journals (log, audit trail, history, stock layers), in stage 1 of
// year 4, every seat holding the login token "bench-<company index>-<role>".
#pragma once

#include "base/clock.h"
#include "game/records.h"

namespace qintara {

Game bigClassGame(int companies, const Clock& clock);

}  // namespace qintara
