// The student's document: the class's common state, the leaderboard and, when
// the login token holds a seat, the full view of the student's own company.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/ratios.h"
#include "engine/score.h"
#include "sse/board.h"
#include "sse/members.h"
#include "sse/online_counts.h"
#include "sse/view_text.h"
#include "types/json.h"
#include "types/records.h"
#include "types/seat_table.h"
#include "types/state_lock.h"

namespace qintara {

struct StudentCompanyView {
  int32_t id = 0;
  std::string mode;
  std::string name;
  std::string motto;
  std::string inviteCode;  // omitted when empty
  bool registered = false;
  bool bankrupt = false;
  int32_t stage = 0;
  int32_t paidInCapital = 0;
  int32_t retained = 0;
  int32_t cash = 0;
  int32_t ar = 0;
  std::vector<ARItem> arItems;
  int32_t r1Qty = 0, r2Qty = 0;
  int32_t r1TransitQty = 0, r2TransitQty = 0;
  int32_t p1Qty = 0, p2Qty = 0, p3Qty = 0, p4Qty = 0;
  int32_t wipP1Qty = 0, wipP2Qty = 0, wipP3Qty = 0, wipP4Qty = 0;
  int32_t p1AvgCost = 0, p2AvgCost = 0, p3AvgCost = 0, p4AvgCost = 0;
  std::vector<ProdLine> lines;
  int32_t manualLines = 0, semiLines = 0, autoLines = 0;
  bool factoryOwned = false;
  std::map<std::string, bool> markets;
  std::map<std::string, int32_t> marketDevDone;
  std::map<std::string, bool> marketDevPaid;
  int32_t p2DevDone = 0;
  bool p2DevPaid = false;
  int32_t p3DevDone = 0;
  bool p3DevPaid = false;
  int32_t p4DevDone = 0;
  bool p4DevPaid = false;
  int32_t iso9000Done = 0;
  bool iso9000Paid = false;
  int32_t iso14000Done = 0;
  bool iso14000Paid = false;
  bool p2Unlocked = false, p3Unlocked = false, p4Unlocked = false;
  bool hasIso9000 = false, hasIso14000 = false;
  int32_t totalCap = 0;
  int32_t usedCap = 0;
  std::vector<Loan> loans;
  int32_t shortLoan = 0, longLoan = 0, emergencyLoan = 0;
  int32_t totalLiab = 0;
  int32_t invValue = 0;
  int32_t fixedNet = 0;
  int32_t totalAssets = 0;
  int32_t equity = 0;
  bool creditPenalty = false;
  int32_t adSpend = 0;
  bool adLocked = false;
  bool bidSubmitted = false;
  PeriodLedger ledger;
  bool reportDone = false;
  int32_t taxFines = 0;
  int32_t score = 0;
  FinancialRatios ratios;
  std::vector<PeriodHistory> history;
  std::vector<std::string> diagnoses;  // omitted when empty
  std::vector<MemberSummary> members;
  std::vector<std::string> log;
  bool hasMoreLogs = false;
};

void to_json(Json& j, const StudentCompanyView& v);

// The company as its members see it. While the period's report is still to be
// drawn up (stage 4, report not done) the period's books are hidden: the
// ledger reads all zeros (under the easy workbook only netProfit is 0) and the
// history lacks its last row.
StudentCompanyView buildStudentCompanyView(const Company& c, const Game& game, const OnlineCounts& online,
                                           EquityRange range) REQUIRES(stateLock);

// The student documents of one moment of the game, encoded: every key's text
// is made once and shared by all documents. Needs neither the game nor a
// lock, so the last moment's documents can serve a new stream at once.
class StudentViews {
 public:
  // The document for this login token; a token that holds no seat gets `me`
  // null and an empty `myRole`.
  ViewText view(std::string_view token) const;
  // The same, but nothing when the moment did not cover the token: a token
  // that held no seat then (it may hold one now) or whose company's view was
  // not gathered. An empty token is always covered.
  std::optional<ViewText> coveredView(std::string_view token) const;

 private:
  friend class StudentDocuments;
  std::optional<ViewText> assemble(std::string_view token, bool onlyCovered) const;

  std::vector<KeyTextRef> head_;   // appName .. timerEndAt
  KeyTextRef broadcast_[2];        // [addressed to the student]
  KeyTextRef broadcastPop_[2];
  KeyTextRef broadcastAt_, noCompany_, noRole_, board_, version_;
  std::vector<KeyTextRef> companies_;  // "me" by company index; null when not gathered
  std::vector<bool> addressed_;        // by company index: the broadcast reaches it
  bool toWholeClass_ = false;          // the broadcast reaches students without a company
  std::map<std::string, KeyTextRef, std::less<>> roles_;  // "myRole" by seat key
  std::shared_ptr<const SeatTable> seats_;
};

// Gathers the student documents of one moment in two steps, so that the state
// lock is held only while the game is read: request() under the lock gathers
// what a token's document needs (each company's view at most once, however
// many students are served); encode() then writes the JSON texts without it.
class StudentDocuments {
 public:
  // The game is read only until encode(); `seats` is the game's seat table.
  StudentDocuments(const Game& game, std::shared_ptr<const SeatTable> seats, const OnlineCounts& online,
                   const std::vector<BoardItem>& board, EquityRange range) REQUIRES(stateLock);
  // Gathers the document of this login token.
  void request(std::string_view token) REQUIRES(stateLock);
  // Encodes everything gathered; needs no lock and reads no game. Call once,
  // after the last request.
  std::shared_ptr<const StudentViews> encode();

 private:
  const Game& game_;
  const OnlineCounts& online_;
  const std::vector<BoardItem>& board_;
  const EquityRange range_;
  std::shared_ptr<const SeatTable> seats_;
  Json head_;  // the class-wide keys
  std::string broadcast_;
  bool broadcastPop_;
  int64_t broadcastAt_;
  int32_t broadcastTo_;
  int64_t version_;
  std::vector<std::optional<StudentCompanyView>> companies_;  // by company index, gathered on first request
  std::vector<bool> addressed_;
  std::set<std::string, std::less<>> roles_;  // seat keys of the students served
};

// One student document: a token that holds no seat gets `me` null and an
// empty `myRole`.
std::string buildStudentPayload(const Game& game, const std::string& token, const OnlineCounts& online,
                                const std::vector<BoardItem>& board, int32_t highestEquity, int32_t lowestEquity)
    REQUIRES(stateLock);

}  // namespace qintara
