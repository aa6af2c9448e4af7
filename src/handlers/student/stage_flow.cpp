// finish_stage1 and finish_stage2: a company moves itself from financing to
// production and from production to marketing.
#include "engine/snapshots.h"
#include "handlers/student/actions.h"
#include "game/stages.h"

namespace qintara {

Outcome finishStage1(ActionContext& ctx) {
  ctx.company.stage = kStageProduction;
  saveSnapshot(ctx.company, kStageProduction);
  ctx.log("筹资预算完成，进入第 2 阶段【产研购排产】");
  ctx.audit("finish_stage1", "进入阶段2");
  return Outcome::success("已进入第 2 阶段");
}

Outcome finishStage2(ActionContext& ctx) {
  ctx.company.stage = kStageMarketing;
  saveSnapshot(ctx.company, kStageMarketing);
  ctx.log("产研购完成，进入第 3 阶段【营销竞标】");
  ctx.audit("finish_stage2", "进入阶段3");
  return Outcome::success("已进入第 3 阶段");
}

}  // namespace qintara
