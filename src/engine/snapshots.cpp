/*
 * Keeps per-stage copies of a company's CompanyRecord part in company.snapshots. Storage that is
 * replaced or dropped is handed to retire rather than destroyed in place.
 */
#include "engine/snapshots.h"

#include <utility>

#include "game/journal.h"
#include "game/retired.h"
#include "game/stages.h"
#include "base/text.h"

namespace qintara {

void saveSnapshot(Company& company, int stage) {
  // The new set is built before the old set's piece is retired, so the company always holds a
  // complete set.
  StageSnapshots next = company.snapshots.with(stage, static_cast<const CompanyRecord&>(company));
  retire(company.snapshots.piece());
  company.snapshots = std::move(next);
}

bool restoreSnapshot(Company& company, const Game& game, int stage) {
  const CompanyRecord* found = company.snapshots.find(stage);
  if (!found) return false;
  CompanyRecord restored = *found;
  // Members and invite code come from the live company, not from the snapshot.
  restored.members = std::move(company.members);
  restored.inviteCode = std::move(company.inviteCode);
  static_cast<CompanyRecord&>(company) = std::move(restored);
  company.lastOp = 0;
  addLog(company, game, strf("老师已将本公司精准回档至「%s」初期", stageLabel(stage)));
  return true;
}

void dropSnapshots(Company& company) {
  if (company.snapshots.empty()) return;
  retire(company.snapshots.piece());
  company.snapshots.clear();
}

}  // namespace qintara
