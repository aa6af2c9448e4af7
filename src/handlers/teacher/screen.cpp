// What the classroom screen shows: chosen by the market phase, or held on the
// equity race or the live feed by the teacher.

#include "handlers/teacher/commands.h"

namespace qintara {
namespace {

struct ScreenViewChoice {
  ScreenView view;
  const char* message;
};

constexpr ScreenViewChoice kScreenViewChoices[] = {
    {ScreenView::kNone, "投影大屏已设为自动：休市与财务编报期显示净资产走势，开盘后显示实时播报"},
    {ScreenView::kRace, "投影大屏已切换为净资产走势图"},
    {ScreenView::kBoard, "投影大屏已切换为实时播报与排行"},
};

constexpr const char* kMsgUnknownView = "未知的大屏显示方式";

}  // namespace

Outcome cmdSetScreenView(ServerContext& ctx, const TeacherCommand& c) {
  // The text is matched exactly: any other text, a miscased one included,
  // is refused rather than read as the automatic choice.
  for (const ScreenViewChoice& choice : kScreenViewChoices) {
    if (c.text != codeOf(choice.view)) continue;
    GameUnderLock::of(ctx.state).game().screenView = choice.view;
    return Outcome::success(choice.message);
  }
  return Outcome::refuse(kMsgUnknownView);
}

}  // namespace qintara
