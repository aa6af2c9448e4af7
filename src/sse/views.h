// The views of one moment of the game for every kind of stream, each built at
// most once: the teacher and screen documents and the board once, a student
// document once per login token.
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
#include "types/server_context.h"

namespace qintara {

// Requires the state lock for the object's whole life.
class ViewBatch {
 public:
  ViewBatch(const ServerContext& ctx, const Game& game, OnlineCounts online);
  ViewBatch(const ViewBatch&) = delete;
  ViewBatch& operator=(const ViewBatch&) = delete;

  // The document for a stream of this role and login token.
  Payload forStream(StreamRole role, const std::string& token);

 private:
  const std::vector<BoardItem>& board();
  Payload teacher();
  Payload screen();
  Payload student(const std::string& token);

  const ServerContext& ctx_;
  const Game& game_;
  const OnlineCounts online_;
  const EquityRange range_;
  std::optional<std::vector<BoardItem>> board_;
  Payload teacher_;
  Payload screen_;
  std::unique_ptr<StudentPayloads> students_;
  std::unordered_map<std::string, Payload> studentDocs_;  // by login token
};

}  // namespace qintara
