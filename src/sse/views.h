// The views of one moment of the game for a set of streams, made in three
// steps: request() gathers what each stream's view needs (the teacher and
// screen documents and the board once, and notes the companies whose student
// view is needed); gather() builds those companies' views on the cache's pool,
// once per company; encode() then writes the JSON text, the game no longer
// needed. The broadcaster runs both on its own copy of the game, with
// a cache kept from tick to tick so that only what changed is encoded again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/score.h"
#include "sse/board.h"
#include "sse/encode_pool.h"
#include "sse/student_view.h"
#include "sse/subscribers.h"
#include "base/json.h"
#include "server/server_context.h"

namespace qintara {

// The encoded views of one moment, kept by the hub so that a new stream gets
// its first view at once, without the state lock.
struct EncodedViews {
  uint64_t changes = 0;  // the state's count of changes when they were gathered
  Payload teacher;  // null when no teacher stream was open
  Payload screen;   // null when no screen stream was open
  std::shared_ptr<const StudentViews> students;  // null when no student stream was open

  // The view of a stream of this role and token, or null when the moment did
  // not cover it (the stream then waits for the next broadcast).
  Payload coveredView(StreamRole role, std::string_view token) const;
};

// What the broadcaster keeps from one tick to the next; one tick at a time
// uses it.
struct ViewCache {
  explicit ViewCache(size_t encodeHelpers = EncodePool::defaultHelpers()) : pool(encodeHelpers) {}

  EncodePool pool;
  StudentViewCache students;
  StudentBoard board;  // the board as the students get it
};

class ViewBatch {
 public:
  // The game is read only until gather() has returned; `seats` is its seat table. The
  // cache serves this batch alone until encode() has returned; `now` decides
  // whether the students' board is due.
  ViewBatch(const ServerContext& ctx, const Game& game, std::shared_ptr<const SeatTable> seats, OnlineCounts online,
            ViewCache& cache, StudentBoard::Clock::time_point now);
  ViewBatch(const ViewBatch&) = delete;
  ViewBatch& operator=(const ViewBatch&) = delete;

  // Gathers the view of a stream of this role and login token.
  void request(StreamRole role, const std::string& token);
  // Builds the student views of the companies requested, spread over the
  // cache's pool. Call once, after the last request, while the game is still
  // there.
  void gather();
  // The requested views in request order, and everything encoded; needs no
  // lock and reads no game. Call once, after gather().
  std::vector<Payload> encode(EncodedViews& encoded);

 private:
  const std::vector<BoardItem>& board();
  StudentDocuments& students();

  const ServerContext& ctx_;
  ViewCache& cache_;
  const StudentBoard::Clock::time_point now_;
  const Game& game_;
  const std::shared_ptr<const SeatTable> seats_;
  const OnlineCounts online_;
  const EquityRange range_;
  std::optional<std::vector<BoardItem>> board_;
  std::optional<Json> teacher_;
  std::optional<ClassMeta> currentClass_;  // with teacher_: the current class's list entry
  std::optional<Json> screen_;
  std::unique_ptr<StudentDocuments> students_;

  struct Requested {
    StreamRole role;
    std::string token;
  };
  std::vector<Requested> requested_;
};

}  // namespace qintara
