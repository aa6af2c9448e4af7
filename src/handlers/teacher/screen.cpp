// What the classroom screen shows: chosen by the market phase, or held on the
// equity race or the live feed by the teacher.
#include <string_view>

#include "handlers/teacher/commands.h"

namespace qintara {
namespace {

struct ScreenView {
  std::string_view value;
  const char* message;
};

constexpr ScreenView kScreenViews[] = {
    {"", "投影大屏已设为自动：休市与财务编报期显示净资产走势，开盘后显示实时播报"},
    {"race", "投影大屏已切换为净资产走势图"},
    {"board", "投影大屏已切换为实时播报与排行"},
};

constexpr const char* kMsgUnknownView = "未知的大屏显示方式";

}  // namespace

Outcome cmdSetScreenView(ServerContext& ctx, const TeacherCommand& c) {
  for (const ScreenView& view : kScreenViews) {
    if (c.text != view.value) continue;
    GameUnderLock::of(ctx.state).game().screenView = std::string(view.value);
    return Outcome::success(view.message);
  }
  return Outcome::refuse(kMsgUnknownView);
}

}  // namespace qintara
