/*
 * Produces every stream's view for one broadcast tick. A ViewBatch builds the board, the teacher
 * and screen documents and the StudentDocuments lazily, only when a stream needing them is
 * requested, so a tick without a screen stream never builds the screen document. gather then
 * builds the requested companies' views on the pool, and encode fills EncodedViews and returns one
 * payload per request, in request order. EncodedViews later serves new streams from what that tick
 * encoded.
 */
#include "sse/views.h"

#include "sse/screen_view.h"
#include "sse/teacher_view.h"
#include "storage/storage.h"
#include "game/records_json.h"

namespace qintara {

// Teacher and screen views are returned as they are, null when that tick had none; a student view
// is copied into a new Payload, or null when the tick did not cover the token.
Payload EncodedViews::coveredView(StreamRole role, std::string_view token) const {
  switch (role) {
    case StreamRole::teacher:
      return teacher;
    case StreamRole::screen:
      return screen;
    case StreamRole::student:
      break;
  }
  if (!students) return nullptr;
  auto view = students->coveredView(token);
  return view ? std::make_shared<const ViewText>(std::move(*view)) : nullptr;
}

ViewBatch::ViewBatch(const ServerContext& ctx, const Game& game, std::shared_ptr<const SeatTable> seats,
                     OnlineCounts online, ViewCache& cache, StudentBoard::Clock::time_point now)
    : ctx_(ctx),
      cache_(cache),
      now_(now),
      game_(game),
      seats_(std::move(seats)),
      online_(std::move(online)),
      range_(equityRange(game)) {}

const std::vector<BoardItem>& ViewBatch::board() {
  // Built at most once per batch and shared by the screen document and the students' board.
  if (!board_) board_ = buildBoard(game_, range_.highest, range_.lowest);
  return *board_;
}

StudentDocuments& ViewBatch::students() {
  if (!students_)
    students_ = std::make_unique<StudentDocuments>(game_, seats_, online_, cache_.board.publish(board(), now_), range_);
  return *students_;
}

void ViewBatch::request(StreamRole role, const std::string& token) {
  switch (role) {
    case StreamRole::teacher:
      // The class list and the save slots come from the disk: they are
      // listed in encode(), without the lock.
      if (!teacher_) {
        teacher_ = teacherDocument(ctx_, game_, online_, {});
        currentClass_ = classMetaOf(game_);
      }
      break;
    case StreamRole::screen:
      if (!screen_) screen_ = screenDocument(ctx_, game_, board());
      break;
    case StreamRole::student:
      students().request(token);
      break;
  }
  // Every request is recorded, repeats included, so encode() returns exactly one payload per call.
  requested_.push_back({role, token});
}

void ViewBatch::gather() {
  if (students_) students_->gather(cache_.pool);
}

std::vector<Payload> ViewBatch::encode(EncodedViews& encoded) {
  if (teacher_) {
    (*teacher_)["classes"] = listClasses(ctx_, *currentClass_);
    (*teacher_)["slots"] = listSlotSummaries(ctx_, currentClass_->id);
    // After the slots: reading them may have set a broken file aside.
    (*teacher_)["slotsNote"] = brokenSlotsNote(ctx_, currentClass_->id);
    (*teacher_)["loadNotice"] = teacherNotices(ctx_);
    encoded.teacher = std::make_shared<const ViewText>(ViewText::ofObject(*teacher_));
  }
  if (screen_) encoded.screen = std::make_shared<const ViewText>(ViewText::ofObject(*screen_));
  size_t studentStreams = 0;
  // Counts student requests, repeated tokens included, to pace the students' board.
  for (const Requested& r : requested_) studentStreams += r.role == StreamRole::student;
  if (students_) {
    encoded.students = students_->encode(cache_.students, cache_.pool);
    cache_.board.pace(studentStreams);
  } else {
    cache_.board.release();
  }
  // One view per login token, however many streams share it.
  std::unordered_map<std::string_view, Payload> studentViews;
  std::vector<Payload> out;
  out.reserve(requested_.size());
  for (const Requested& r : requested_) {
    switch (r.role) {
      case StreamRole::teacher:
        out.push_back(encoded.teacher);
        break;
      case StreamRole::screen:
        out.push_back(encoded.screen);
        break;
      case StreamRole::student: {
        Payload& view = studentViews[r.token];
        // encoded.students is set here, since any student request created students_ and encode()
        // above filled it.
        if (!view) view = std::make_shared<const ViewText>(encoded.students->view(r.token));
        out.push_back(view);
        break;
      }
    }
  }
  return out;
}

}  // namespace qintara
