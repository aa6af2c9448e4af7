/*
 * Keeps a per-thread stack of collectors, linked through outer_, which retire feeds.
 */
#include "game/retired.h"

#include <utility>

namespace qintara {
namespace {

thread_local RetiredPieces* collecting = nullptr;

}  // namespace

RetiredPieces::RetiredPieces() : outer_(collecting) { collecting = this; }

// pieces_ is destroyed after this body runs, so anything retired while the pieces are freed goes
// to the outer collector.
RetiredPieces::~RetiredPieces() { collecting = outer_; }

void retire(std::shared_ptr<const void> piece) {
  if (collecting) collecting->pieces_.push_back(std::move(piece));
}

}  // namespace qintara
