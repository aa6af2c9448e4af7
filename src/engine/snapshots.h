// Per-stage snapshots of a company within the current period, kept in memory
// so the teacher can roll a company back to the start of a stage.
#pragma once

#include "game/records.h"

namespace qintara {

// Stores the company's record under the stage number, replacing an earlier
// snapshot of that stage. The journals are shared with the company, so a
// snapshot costs the state's fields only; the snapshots it replaces are freed
// once the state lock is released.
void saveSnapshot(Company& company, int stage);

// Puts the company back as it entered the stage: every field from the
// snapshot except members, inviteCode and the snapshots themselves; lastOp
// becomes 0 and the log gains the rollback line. False (company untouched)
// when the stage has no snapshot.
bool restoreSnapshot(Company& company, const Game& game, int stage);

// Drops all the company's snapshots; they are freed once the state lock is
// released (a class's worth at a period start takes milliseconds to free).
void dropSnapshots(Company& company);

}  // namespace qintara
