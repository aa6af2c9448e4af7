// Where a company that joins a class begins in the period cycle: founded by a
// student, registered by its first member, seated by the teacher, or made a
// one-person company by the teacher.
#pragma once

#include "base/clock.h"
#include "game/records.h"

namespace qintara {

enum class FirstPeriod {
  kFirstOfClass,  // the class has not started: stage 0 until the first period opens
  kThisPeriod,    // the period's market has not opened: stage 1, in this period
  kNextPeriod,    // the market has opened: waits at stage 5, starts at the next advance
};

// Sets the stage a joining company starts from. Its books take part in a
// period's settlement only if it was there before the period's market opened:
// while the market is "idle" it starts at stage 1 with its stage-1 snapshot;
// once the market has opened ("draft", "bidding" or "closed") the contracts,
// bids and settlement of the period go on without it, so it waits at stage 5,
// with no snapshot to be rolled back into, and the next period advance starts
// it like every other company.
FirstPeriod admitToPeriodCycle(const Game& game, Company& company);

// The company log line and the class news telling that the company starts
// next period. Called once the company is in the class, after its founding
// texts.
void announceStartNextPeriod(Game& game, Company& company, const Clock& clock);

}  // namespace qintara
