#include "engine/snapshots.h"

#include "types/journal.h"
#include "types/records_json.h"
#include "types/stages.h"
#include "types/text.h"

namespace qintara {

void saveSnapshot(Company& company, int stage) { company.snapshots[stage] = toJSONText(company); }

bool restoreSnapshot(Company& company, const Game& game, int stage) {
  auto found = company.snapshots.find(stage);
  if (found == company.snapshots.end() || found->second.empty()) return false;
  auto decoded = decodeRecordText<Company>(found->second);
  if (!decoded) return false;

  Company restored = std::move(*decoded);
  restored.members = std::move(company.members);
  restored.inviteCode = std::move(company.inviteCode);
  restored.snapshots = std::move(company.snapshots);
  restored.lastOp = 0;
  company = std::move(restored);
  addLog(company, game, strf("老师已将本公司精准回档至「%s」初期", stageLabel(stage)));
  return true;
}

}  // namespace qintara
