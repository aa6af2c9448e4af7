// Pieces of the game dropped while the state lock is held (a period's stage
// snapshots) are freed after the lock is released: freeing a class's worth
// takes milliseconds that every request would wait for. The lock's guard
// collects them; a thread that holds no state lock frees them at once.
#pragma once

#include <memory>
#include <vector>

namespace qintara {

// Frees the piece now, or once the state lock this thread holds is released.
void retire(std::shared_ptr<const void> piece);

// Collects what this thread retires from construction on, and frees it on
// destruction (the state lock's guard holds one, made before the lock is
// taken and destroyed after it is released). Collectors nest: the innermost
// collects.
class RetiredPieces {
 public:
  RetiredPieces();
  ~RetiredPieces();
  RetiredPieces(const RetiredPieces&) = delete;
  RetiredPieces& operator=(const RetiredPieces&) = delete;

 private:
  friend void retire(std::shared_ptr<const void> piece);
  RetiredPieces* const outer_;
  std::vector<std::shared_ptr<const void>> pieces_;
};

}  // namespace qintara
