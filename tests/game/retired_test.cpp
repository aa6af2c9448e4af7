#include "game/retired.h"

#include <gtest/gtest.h>

#include <memory>

#include "server/server_state.h"

namespace qintara {
namespace {

// A piece dropped under the state lock outlives the locked scope's work and
// is freed when the lock's guard goes; with no lock held it is freed at once.
TEST(Retired, PiecesDroppedUnderTheStateLockAreFreedWhenItIsReleased) {
  ServerState state;
  std::weak_ptr<const int> dropped;
  {
    StateLock locked(state);
    auto piece = std::make_shared<const int>(1);
    dropped = piece;
    retire(std::move(piece));
    EXPECT_FALSE(dropped.expired());
  }
  EXPECT_TRUE(dropped.expired());

  auto piece = std::make_shared<const int>(2);
  dropped = piece;
  retire(std::move(piece));
  EXPECT_TRUE(dropped.expired());
}

}  // namespace
}  // namespace qintara
