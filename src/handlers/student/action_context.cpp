/*
 * Implements the role check, the refusal that names the owning role's title, and the audit step.
 * Audit raises the company's operation count, the member's total and the member's count for the
 * context's kind, writes the audit entry, then sets audited for the frame to read.
 */
#include "handlers/student/action_context.h"

#include "handlers/student/bookings.h"
#include "game/journal.h"
#include "game/stages.h"
#include "base/text.h"

namespace qintara {

bool ActionContext::roleAllowed(Role role) const {
  return company.mode == CompanyMode::kSolo || !game.rules.strictRoleLock || seat == role;
}

Outcome ActionContext::roleRefusal(Role role) {
  return Outcome::refuse(strf("当前阶段操作权限归属【%s】，请等待其操作", roleTitle(role)));
}

void ActionContext::audit(std::string_view action, std::string_view detail) {
  // The counters only count; at the top of the range they stay put.
  if (fitsInt32(int64_t{company.ops} + 1)) company.ops += 1;
  // A seat missing from members still gets the company count and the audit entry; only the member
  // counters are skipped.
  if (auto it = company.members.find(seat); it != company.members.end()) {
    Member& m = it->second;
    if (fitsInt32(int64_t{m.ops} + 1)) m.ops += 1;
    int32_t& ofKind = m.opsByKind[operationKindCode(kind)];
    if (fitsInt32(int64_t{ofKind} + 1)) ofKind += 1;
  }
  addAudit(company, game, clock, codeOf(seat), actor, action, detail);
  audited = true;
}

void ActionContext::log(std::string_view sentence) { addLog(company, game, sentence); }

}  // namespace qintara
