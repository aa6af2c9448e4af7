#include "sse/written_keys.h"

namespace qintara {

StreamMessage WrittenKeys::next(const ViewText& view) {
  StreamMessage message;
  message.patch = wroteWhole_;
  wroteWhole_ = true;
  ++generation_;
  for (const KeyTextRef& key : view.keys()) {
    auto [it, added] = written_.try_emplace(std::string(key->key()));
    if (!message.patch || added) {
      message.keys.push_back(key);
    } else if (it->second.hash != key->hash()) {
      // The key's own patch when the page holds the text it starts from,
      // else the whole key.
      KeyTextRef patch = key->patchFrom(it->second.hash);
      message.keys.push_back(patch ? std::move(patch) : key);
    }
    it->second = {key->hash(), generation_};
  }
  // Keys written before that this view lacks.
  std::string dropped;
  for (auto it = written_.begin(); it != written_.end();) {
    if (it->second.generation == generation_) {
      ++it;
      continue;
    }
    dropped += dropped.empty() ? "[" : ",";
    dropped += toJSONText(Json(it->first));
    it = written_.erase(it);
  }
  if (message.patch && !dropped.empty()) message.keys.push_back(keyText(kDropKey, dropped + "]"));
  return message;
}

}  // namespace qintara
