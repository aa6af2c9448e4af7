#include "sse/views.h"

#include "sse/screen_view.h"
#include "sse/teacher_view.h"
#include "storage/storage.h"

namespace qintara {

ViewBatch::ViewBatch(const ServerContext& ctx, const Game& game, OnlineCounts online)
    : ctx_(ctx), game_(game), online_(std::move(online)), range_(equityRange(game)) {}

const std::vector<BoardItem>& ViewBatch::board() {
  if (!board_) board_ = buildBoard(game_, range_.highest, range_.lowest);
  return *board_;
}

StudentDocuments& ViewBatch::students() {
  if (!students_) students_ = std::make_unique<StudentDocuments>(game_, online_, board(), range_);
  return *students_;
}

void ViewBatch::request(StreamRole role, const std::string& token) {
  switch (role) {
    case StreamRole::teacher:
      if (!teacher_) teacher_ = teacherDocument(ctx_, game_, online_, listSlotSummaries(ctx_), listClasses(ctx_));
      requested_.push_back({role, 0});
      return;
    case StreamRole::screen:
      if (!screen_) screen_ = screenDocument(ctx_, game_, board());
      requested_.push_back({role, 0});
      return;
    case StreamRole::student:
      break;
  }
  auto [it, added] = studentByToken_.emplace(token, studentRequests_.size());
  if (added) studentRequests_.push_back(students().request(token));
  requested_.push_back({role, it->second});
}

std::vector<Payload> ViewBatch::encode() {
  Payload teacher = teacher_ ? std::make_shared<const ViewText>(toJSONText(*teacher_)) : nullptr;
  Payload screen = screen_ ? std::make_shared<const ViewText>(toJSONText(*screen_)) : nullptr;
  std::vector<Payload> studentDocs;
  if (students_) {
    students_->encode();
    studentDocs.reserve(studentRequests_.size());
    for (const auto& r : studentRequests_) studentDocs.push_back(std::make_shared<const ViewText>(students_->assemble(r)));
  }
  std::vector<Payload> out;
  out.reserve(requested_.size());
  for (const Requested& r : requested_) {
    switch (r.role) {
      case StreamRole::teacher:
        out.push_back(teacher);
        break;
      case StreamRole::screen:
        out.push_back(screen);
        break;
      case StreamRole::student:
        out.push_back(studentDocs[r.student]);
        break;
    }
  }
  return out;
}

}  // namespace qintara
