// The terms of the game that no preset and no teacher edit: the reward and
// the fines of the report check, the credit penalty a serious fine brings, the
// terms a long loan may run and the years a tax loss is carried. Each lives
// here once; the code that applies it and the pages (through the views'
// rule book, sse/rule_book.h) read it from here.
#pragma once

#include <cstdint>

namespace qintara {

// 万 of non-operating income for a report that matches the books.
inline constexpr int32_t kReportReward = 2;
// 万 of non-operating expense for a wrong report ...
inline constexpr int32_t kReportFine = 3;
// ... and for a serious one: revenue reported low, cost of sales reported
// high or a wrong year-end balance sheet. It also brings the credit penalty.
inline constexpr int32_t kReportSeriousFine = 6;

// Under the credit penalty the loan limits are divided by this (rounding
// toward zero) ...
inline constexpr int32_t kCreditPenaltyLimitDivisor = 2;
// ... and the interest of every loan at the next period close is raised by
// these percentage points.
inline constexpr int32_t kCreditPenaltyRatePoints = 3;

// A long loan runs this many years; a request for any other term gets the
// shortest.
inline constexpr int32_t kLongLoanShortestYears = 2;
inline constexpr int32_t kLongLoanLongestYears = 5;

// A tax loss may be offset against the profits of this many following years.
inline constexpr int32_t kTaxLossCarryYears = 5;

}  // namespace qintara
