// A class file as the server loads it: decoded into a game and repaired by
// normalizeGame. A file that loads becomes the current game, so every view is
// then built from it and it is written back, as the server does next.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "storage/storage.h"
#include "types/records_json.h"
#include "world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qintara;
  fuzz::World& w = fuzz::world();
  fuzz::resetWorld(w);
  auto game = decodeRecordText<Game>(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!game) return 0;
  normalizeGame(*game, *w.ctx.random);
  StateLock locked(w.ctx.state);
  w.ctx.state.setGame(std::move(*game));
  fuzz::viewAndSerialize(w);
  return 0;
}
