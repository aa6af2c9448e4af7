// The teacher's read-only company endpoints: one company's full detail, and
// the class results as a CSV file.
#pragma once

#include <string>

#include "http/server.h"
#include "base/json.h"
#include "game/records.h"
#include "server/server_context.h"

namespace qintara {

// The detail reply of the company with that id (envelope included), or the
// refusal "公司不存在".
Json companyDetailReply(const Game& game, int32_t companyId);

// GET /api/teacher/company?id=N (loopback only, any method).
http::Handler handleTeacherCompanyDetail(ServerContext& ctx);

}  // namespace qintara
