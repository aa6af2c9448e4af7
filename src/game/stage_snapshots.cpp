// The shared stage snapshots declared in game/records.h.
#include "game/records.h"

#include <utility>

namespace qintara {

// A StageSnapshots with no map finds nothing.
const CompanyRecord* StageSnapshots::find(int stage) const {
  if (!map_) return nullptr;
  auto found = map_->find(stage);
  return found == map_->end() ? nullptr : found->second.get();
}

// Builds a new map from a copy of the current one, or an empty one, so this object and its copies
// keep the old map; an existing entry at stage is replaced.
StageSnapshots StageSnapshots::with(int stage, CompanyRecord record) const {
  auto next = map_ ? std::make_shared<Map>(*map_) : std::make_shared<Map>();
  (*next)[stage] = std::make_shared<const CompanyRecord>(std::move(record));
  StageSnapshots out;
  out.map_ = std::move(next);
  return out;
}

}  // namespace qintara
