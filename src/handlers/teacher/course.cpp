// The course: starting again with the same companies after a practice run,
// the peer-rating switch and the weights of the grade book's overall grade.
#include <utility>

#include "engine/fresh_start.h"
#include "handlers/teacher/commands.h"
#include "storage/storage.h"
#include "game/journal.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr const char* kMsgRestarted = "已保留企业与成员重新开始，练习局已存为存档：";
constexpr const char* kMsgPracticeNotSaved = "练习局未能存档，未重新开始：";
constexpr const char* kNewsRestarted = "老师已保留企业与成员重新开始，各企业回到创立时的状态";
constexpr const char* kMsgPeerOpened = "已开启组内互评：多人公司的成员可在学生端为每位队友评 1～5 分";
constexpr const char* kMsgPeerClosed = "已关闭组内互评";
constexpr const char* kMsgNoWeights = "请填写总评权重";
constexpr const char* kMsgBadWeights = "总评权重须为 0～100 的整数，且合计大于 0";
constexpr const char* kMsgWeightsSet = "总评权重已更新";
// The top of the allowed range for each grade weight; the bottom is 0.
constexpr int32_t kMaxWeight = 100;

}  // namespace

// Nothing is written while the lock is held. The fresh game and the pending slot are built now,
// and the returned replacement runs later, after the lock is released; the frame swaps the game in
// only if it succeeds.
FilePlan cmdRestartCompanies(ServerContext& ctx, const TeacherCommand&) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& practice = live.game();
  // The name combines the period label with the local hour and minute, so a practice saved at
  // 14:05 ends in "_1405".
  const std::string slotName =
      strf("练习局_%s_%s", periodLabel(practice).c_str(), formatTime(ctx.clock->localTime(), "%H%M").c_str());
  Game fresh = freshStart(practice);
  // The news goes into the fresh game, so the restarted class sees it and the saved practice does
  // not.
  addNews(fresh, *ctx.clock, kNewsRestarted);
  FilePlan plan;
  // The practice goes into its slot before the game is replaced; when that
  // write fails nothing changes.
  plan.replacement = [&ctx, pending = prepareSlot(ctx, slotName), fresh = std::move(fresh)]() mutable {
    // When the slot cannot be written, the failure reply carries the save error after the
    // not-saved message, and the practice stays in play.
    if (Status written = writeSlot(ctx, pending); !written)
      return Result<Replacement>::failure(kMsgPracticeNotSaved + saveErrorMessage(ctx, written.error()));
    return Result<Replacement>(Replacement{std::move(fresh), kMsgRestarted + pending.slot.name});
  };
  return plan;
}

Outcome cmdSetPeerRating(ServerContext& ctx, const TeacherCommand& c) {
  // Any nonzero n opens peer rating and 0 closes it. Setting the state it already has still
  // succeeds.
  GameUnderLock::of(ctx.state).game().peerRatingOpen = c.n != 0;
  return Outcome::success(c.n != 0 ? kMsgPeerOpened : kMsgPeerClosed);
}

Outcome cmdSetGradeWeights(ServerContext& ctx, const TeacherCommand& c) {
  // Missing weights are refused before the state lock is taken.
  if (!c.weights) return Outcome::refuse(kMsgNoWeights);
  const GradeWeights& w = *c.weights;
  int64_t total = 0;
  // Each of the five weights must lie within 0 to kMaxWeight, and their sum need not be 100. For
  // example, {40, 30, 30, 0, 0} passes with a total of 100.
  for (int32_t weight : {w.score, w.report, w.ops, w.peer, w.attendance}) {
    if (weight < 0 || weight > kMaxWeight) return Outcome::refuse(kMsgBadWeights);
    total += weight;
  }
  // {0, 0, 0, 0, 0} passes the range check above but is refused here, because its total is 0.
  if (total == 0) return Outcome::refuse(kMsgBadWeights);
  // The whole set is stored only after every check has passed, so a refusal leaves the old weights
  // unchanged.
  GameUnderLock::of(ctx.state).game().gradeWeights = w;
  return Outcome::success(kMsgWeightsSet);
}

}  // namespace qintara
