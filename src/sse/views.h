// The views of one moment of the game for a set of streams, made in two steps
// so that the state lock is held only while the game is read: request() under
// the lock gathers what each stream's view needs (the teacher and screen
// documents and the board once, a student's document once per login token);
// encode() then writes the JSON text without the lock.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/score.h"
#include "sse/board.h"
#include "sse/student_view.h"
#include "sse/subscribers.h"
#include "types/json.h"
#include "types/server_context.h"

namespace qintara {

class ViewBatch {
 public:
  // The game is read only until encode().
  ViewBatch(const ServerContext& ctx, const Game& game, OnlineCounts online) REQUIRES(stateLock);
  ViewBatch(const ViewBatch&) = delete;
  ViewBatch& operator=(const ViewBatch&) = delete;

  // Gathers the view of a stream of this role and login token.
  void request(StreamRole role, const std::string& token) REQUIRES(stateLock);
  // The requested views in request order; needs no lock. Call once.
  std::vector<Payload> encode();

 private:
  const std::vector<BoardItem>& board() REQUIRES(stateLock);
  StudentDocuments& students() REQUIRES(stateLock);

  const ServerContext& ctx_;
  const Game& game_;
  const OnlineCounts online_;
  const EquityRange range_;
  std::optional<std::vector<BoardItem>> board_;
  std::optional<Json> teacher_;
  std::optional<Json> screen_;
  std::unique_ptr<StudentDocuments> students_;
  std::vector<StudentDocuments::Request> studentRequests_;
  std::unordered_map<std::string, size_t> studentByToken_;  // login token -> index in studentRequests_

  struct Requested {
    StreamRole role;
    size_t student;  // index in studentRequests_ for a student stream
  };
  std::vector<Requested> requested_;
};

}  // namespace qintara
