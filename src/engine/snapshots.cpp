#include "engine/snapshots.h"

#include <map>
#include <memory>
#include <utility>

#include "game/journal.h"
#include "game/retired.h"
#include "game/stages.h"
#include "base/text.h"

namespace qintara {

void saveSnapshot(Company& company, int stage) {
  company.snapshots[stage] = static_cast<const CompanyRecord&>(company);
}

bool restoreSnapshot(Company& company, const Game& game, int stage) {
  auto found = company.snapshots.find(stage);
  if (found == company.snapshots.end()) return false;
  CompanyRecord restored = found->second;
  restored.members = std::move(company.members);
  restored.inviteCode = std::move(company.inviteCode);
  static_cast<CompanyRecord&>(company) = std::move(restored);
  company.lastOp = 0;
  addLog(company, game, strf("老师已将本公司精准回档至「%s」初期", stageLabel(stage)));
  return true;
}

void dropSnapshots(Company& company) {
  if (company.snapshots.empty()) return;
  retire(std::make_shared<const std::map<int, CompanyRecord>>(std::exchange(company.snapshots, {})));
}

}  // namespace qintara
