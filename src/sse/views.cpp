#include "sse/views.h"

#include "sse/screen_view.h"
#include "sse/teacher_view.h"
#include "storage/storage.h"

namespace qintara {

ViewBatch::ViewBatch(const ServerContext& ctx, const Game& game, OnlineCounts online)
    : ctx_(ctx), game_(game), online_(std::move(online)), range_(equityRange(game)) {}

Payload ViewBatch::forStream(StreamRole role, const std::string& token) {
  switch (role) {
    case StreamRole::teacher:
      return teacher();
    case StreamRole::screen:
      return screen();
    case StreamRole::student:
      break;
  }
  return student(token);
}

const std::vector<BoardItem>& ViewBatch::board() {
  if (!board_) board_ = buildBoard(game_, range_.highest, range_.lowest);
  return *board_;
}

Payload ViewBatch::teacher() {
  if (!teacher_)
    teacher_ = std::make_shared<const std::string>(
        buildTeacherPayload(ctx_, game_, online_, listSlotSummaries(ctx_), listClasses(ctx_)));
  return teacher_;
}

Payload ViewBatch::screen() {
  if (!screen_) screen_ = std::make_shared<const std::string>(buildScreenPayload(ctx_, game_, board()));
  return screen_;
}

Payload ViewBatch::student(const std::string& token) {
  Payload& doc = studentDocs_[token];
  if (!doc) {
    if (!students_) students_ = std::make_unique<StudentPayloads>(game_, online_, board(), range_);
    doc = std::make_shared<const std::string>(students_->build(token));
  }
  return doc;
}

}  // namespace qintara
