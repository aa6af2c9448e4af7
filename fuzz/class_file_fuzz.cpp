// A class file as the server loads it: decoded into a game and repaired by
// normalizeGame. A file that loads becomes the current game, so every view is
// then built from it and it is written back, as the server does next. The
// skimmer that reads slots files must take every list and object the parser
// takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "storage/storage.h"
#include "storage/json_skim.h"
#include "game/records_json.h"
#include "world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qintara;
  fuzz::World& w = fuzz::world();
  fuzz::resetWorld(w);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Skimming finds the parts of every object or list the parser reads.
  if (auto parsed = parseJSON(text)) {
    if (parsed->is_object() && !skimObjectMembers(text)) std::abort();
    if (parsed->is_array() && !skimListElements(text)) std::abort();
  }
  auto game = decodeRecordText<Game>(text);
  if (!game) return 0;
  normalizeGame(*game, *w.ctx.random);
  StateLock locked(w.ctx.state);
  locked.game() = std::move(*game);
  fuzz::viewAndSerialize(w);
  return 0;
}
