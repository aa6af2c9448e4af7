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
Outcome finishStage1(ActionContext& ctx) REQUIRES(stateLock);
Outcome finishStage2(ActionContext& ctx) REQUIRES(stateLock);

// Financing: borrow_short and borrow_long; repay_loan, repay_long and
// repay_short; discount_ar.
Outcome borrowLoan(ActionContext& ctx) REQUIRES(stateLock);
Outcome repayLoan(ActionContext& ctx) REQUIRES(stateLock);
Outcome discountReceivable(ActionContext& ctx) REQUIRES(stateLock);

// Purchasing and production: buy_raw and buy_raw_urgent; produce.
Outcome buyRaw(ActionContext& ctx) REQUIRES(stateLock);
Outcome produce(ActionContext& ctx) REQUIRES(stateLock);

// Capacity, development and certification.
Outcome buildLine(ActionContext& ctx) REQUIRES(stateLock);
Outcome sellLine(ActionContext& ctx) REQUIRES(stateLock);
Outcome buyFactory(ActionContext& ctx) REQUIRES(stateLock);
Outcome investResearch(ActionContext& ctx) REQUIRES(stateLock);
Outcome investMarket(ActionContext& ctx) REQUIRES(stateLock);

// Marketing and orders.
Outcome lockAdvertising(ActionContext& ctx) REQUIRES(stateLock);
Outcome pickContract(ActionContext& ctx) REQUIRES(stateLock);
Outcome skipDraft(ActionContext& ctx) REQUIRES(stateLock);
Outcome submitBids(ActionContext& ctx) REQUIRES(stateLock);

// Financial report verification.
Outcome submitReport(ActionContext& ctx) REQUIRES(stateLock);

}  // namespace qintara
