/*
 * Maps stage numbers and board roles to their display texts; unknown stage numbers and kNone give
 * the empty text.
 */
#include "game/stages.h"

namespace qintara {

const char* stageLabel(int stage) {
  switch (stage) {
    case 0: return "等待工商注册";
    case 1: return "阶段1：筹资预算";
    case 2: return "阶段2：产研购排产";
    case 3: return "阶段3：营销竞标";
    case 4: return "阶段4：财务编报";
    case 5: return "本期已完结";
    default: return "";
  }
}

const char* roleTitle(Role role) {
  switch (role) {
    case Role::kCEO: return "董事兼总经理";
    case Role::kCFO: return "董事兼财务总监";
    case Role::kCMO: return "董事兼营销总监";
    case Role::kNone: return "";
  }
  // Reached only for a Role value outside the named enumerators.
  return "";
}

}  // namespace qintara
