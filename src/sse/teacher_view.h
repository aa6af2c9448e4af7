// The teacher console's document: the whole class at a glance, one summary row
// per company, the save slots and the class list, and the console token.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sse/members.h"
#include "sse/online_counts.h"
#include "base/json.h"
#include "game/records.h"
#include "server/server_context.h"

namespace qintara {

// Stages 1 to 4 with a snapshot; once the market has opened only stage 4.
std::vector<int32_t> availableSnapshots(const Company& c, const Game& game);

// What the teacher document shows of the data folder, read from the disk
// without the state lock: the current class's save slots with their games
// left empty, the note of a broken slots file kept aside (brokenSlotsNote),
// the class list and the notice of files kept aside (teacherNotices).
struct TeacherDiskParts {
  std::vector<SaveSlot> slots;
  std::string slotsNote;
  std::vector<ClassMeta> classes;
  std::string notice;
};

// The teacher document. Process values (console token, data directory,
// student addresses) come from the context.
Json teacherDocument(const ServerContext& ctx, const Game& game, const OnlineCounts& online,
                     const TeacherDiskParts& disk);
// Its JSON text.
std::string buildTeacherPayload(const ServerContext& ctx, const Game& game, const OnlineCounts& online,
                                const TeacherDiskParts& disk);

}  // namespace qintara
