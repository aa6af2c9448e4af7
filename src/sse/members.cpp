/*
 * Builds the member list the views show. memberSummaries walks the seats in kRoles order, skips
 * empty seats, and marks each member online from its token's open-stream count. to_json writes
 * each summary as one object through ObjectWriter.
 */
#include "sse/members.h"

#include "game/records_json.h"
#include "sse/object_writer.h"
#include "game/stages.h"

namespace qintara {

void to_json(Json& j, const MemberSummary& m) {
  ObjectWriter w(j);
  w("role", m.role);
  w("name", m.name);
  if (!m.studentId.empty()) w("studentId", m.studentId);
  w("ops", m.ops);
  w("online", m.online);
}

std::vector<MemberSummary> memberSummaries(const Company& c, const OnlineCounts& online) {
  // A solo company looks only at kRoles[0]. Any other mode looks at every entry of kRoles.
  const size_t roleCount = c.mode == CompanyMode::kSolo ? 1 : std::size(kRoles);
  std::vector<MemberSummary> out;
  for (size_t i = 0; i < roleCount; ++i) {
    auto it = c.members.find(kRoles[i]);
    if (it == c.members.end()) continue;
    const Member& m = it->second;
    out.push_back({kRoles[i], m.name, m.studentId, m.ops, isOnline(online, m.token)});
  }
  return out;
}

}  // namespace qintara
