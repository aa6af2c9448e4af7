// The student actions. Each runs after the action frame has passed its gate
// (stage or market phase) and the role check, and returns the reply; an action
// that changed the company has written exactly one audit entry through the
// context, which tells the frame to mark the game changed.
#pragma once

#include "handlers/student/action_context.h"
#include "game/outcome.h"

namespace qintara {

// The refusal of anything about a product the simple rules do not offer.
inline constexpr const char* kMsgP4Disabled = "当前模式未启用 P4 定制款";

// Stage flow.
Outcome finishStage1(ActionContext& ctx);
Outcome finishStage2(ActionContext& ctx);

// Financing: borrow_short and borrow_long; repay_loan, repay_long and
// repay_short; discount_ar.
Outcome borrowLoan(ActionContext& ctx);
Outcome repayLoan(ActionContext& ctx);
Outcome discountReceivable(ActionContext& ctx);

// Purchasing and production: buy_raw and buy_raw_urgent; produce.
Outcome buyRaw(ActionContext& ctx);
Outcome produce(ActionContext& ctx);

// Capacity, development and certification.
Outcome buildLine(ActionContext& ctx);
Outcome sellLine(ActionContext& ctx);
Outcome buyFactory(ActionContext& ctx);
Outcome investResearch(ActionContext& ctx);
Outcome investMarket(ActionContext& ctx);

// Marketing and orders.
Outcome lockAdvertising(ActionContext& ctx);
Outcome pickContract(ActionContext& ctx);
Outcome skipDraft(ActionContext& ctx);
Outcome submitBids(ActionContext& ctx);

// Financial report verification.
Outcome submitReport(ActionContext& ctx);

}  // namespace qintara
