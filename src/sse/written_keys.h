// What one event stream has written of its views, key by key, and the next
// message it writes. The first message carries the whole view; every later one
// is a patch of the top-level keys whose text changed since the stream last
// wrote them, with the keys that disappeared named under "$drop". The page
// assigns a patch's keys into the view it keeps, so a key that did not change
// costs the stream nothing. A changed key that carries a patch from the text
// this stream wrote (the board: its changed rows) is sent as that patch.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "sse/view_text.h"

namespace qintara {

inline constexpr std::string_view kDropKey = "$drop";

struct StreamMessage {
  bool patch = false;            // false: the whole view
  std::vector<KeyTextRef> keys;  // in view order; a patch's "$drop" key last
  // A patch that changes nothing: nothing to write.
  bool empty() const { return patch && keys.empty(); }
};

class WrittenKeys {
 public:
  // The message that takes the page from what this stream wrote last to
  // `view`, which it then counts as written: the whole view when nothing was
  // written yet, else a patch. Call it only for a message that is written.
  StreamMessage next(const ViewText& view);

 private:
  struct Written {
    size_t hash = 0;          // of the key's text as written
    uint64_t generation = 0;  // the message that wrote or kept it
  };
  bool wroteWhole_ = false;
  uint64_t generation_ = 0;
  std::unordered_map<std::string, Written> written_;
};

}  // namespace qintara
