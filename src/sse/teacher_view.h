// The teacher console's document: the whole class at a glance, one summary row
// per company, the save slots and the class list, and the console token.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sse/members.h"
#include "sse/online_counts.h"
#include "types/json.h"
#include "types/records.h"
#include "types/server_context.h"

namespace qintara {

// Stages 1 to 4 with a snapshot; once the market has opened only stage 4.
std::vector<int32_t> availableSnapshots(const Company& c, const Game& game);

// The teacher document. `slots` are the current class's save slots with their
// games left empty; `classes` is the class list. Process values (console
// token, data directory, student addresses) come from the context.
Json teacherDocument(const ServerContext& ctx, const Game& game, const OnlineCounts& online,
                     const std::vector<SaveSlot>& slots, const std::vector<ClassMeta>& classes) REQUIRES(stateLock);
// Its JSON text.
std::string buildTeacherPayload(const ServerContext& ctx, const Game& game, const OnlineCounts& online,
                                const std::vector<SaveSlot>& slots, const std::vector<ClassMeta>& classes)
    REQUIRES(stateLock);

}  // namespace qintara
