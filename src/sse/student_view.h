// The student's document: the class's common state, the leaderboard and, when
// the login token holds a seat, the full view of the student's own company.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/score.h"
#include "sse/board.h"
#include "sse/members.h"
#include "sse/online_counts.h"
#include "sse/view_text.h"
#include "types/json.h"
#include "types/records.h"
#include "types/state_lock.h"

namespace qintara {

// The company as its members see it, gathered under the state lock: the
// company without its journals, and what needs the whole class or the open
// streams. Its JSON keys are all listed once, in studentCompanyJSON.
struct StudentCompanyView {
  CompanyState company;
  int32_t score = 0;
  std::vector<std::string> diagnoses;
  std::vector<MemberSummary> members;
  std::vector<std::string> log;  // the last lines of the business log
  bool hasMoreLogs = false;      // the log holds more lines
};

StudentCompanyView gatherStudentCompanyView(const Company& c, const Game& game, const OnlineCounts& online,
                                            EquityRange range) REQUIRES(stateLock);

// The view as a JSON object under the class's rules; needs no lock. While the
// period's report is still to be drawn up (stage 4, report not done) the
// period's books are hidden: the ledger reads all zeros (under the easy
// workbook only netProfit is 0) and the history lacks its last row.
Json studentCompanyJSON(const StudentCompanyView& view, const Rules& rules);

// The student documents of one moment of the game, made in two steps so that
// the state lock is held only while the game is read: request() gathers, under
// the lock, what a document needs (the class-wide part, the board and each
// company's view are gathered once, however many students are served);
// encode() then writes the shared pieces as JSON text without the lock, and
// assemble() puts one document together from them.
class StudentDocuments {
 public:
  // What one document holds besides the shared pieces.
  struct Request {
    std::string before;              // the keys from broadcast to "me"
    std::optional<size_t> company;   // index of the student's company, if any
    std::string after;               // myRole
  };

  // The game is read only until encode().
  StudentDocuments(const Game& game, const OnlineCounts& online, const std::vector<BoardItem>& board,
                   EquityRange range) REQUIRES(stateLock);
  // The document for this login token.
  Request request(const std::string& token) REQUIRES(stateLock);
  // Encodes the shared pieces; needs no lock and reads no game. Call once, after
  // the last request.
  void encode();
  // One document; only after encode().
  ViewText assemble(const Request& request) const;

 private:
  struct Seat {
    size_t company;
    std::string role;
  };

  const Game& game_;
  const OnlineCounts& online_;
  const EquityRange range_;
  const Rules rules_;  // read by encode()
  std::unordered_map<std::string, Seat> seats_;   // login token -> first seat holding it
  Json head_;                                     // the class-wide keys
  Json tail_;                                     // the board and the version
  std::vector<std::optional<StudentCompanyView>> companies_;  // by company index, gathered on first request
  ViewText::Piece headText_;  // the class-wide keys, without the closing brace
  ViewText::Piece tailText_;  // the board and the version, with the closing brace
  std::vector<ViewText::Piece> companyTexts_;
};

// One student document: a token that holds no seat gets `me` null and an
// empty `myRole`.
std::string buildStudentPayload(const Game& game, const std::string& token, const OnlineCounts& online,
                                const std::vector<BoardItem>& board, int32_t highestEquity, int32_t lowestEquity)
    REQUIRES(stateLock);

}  // namespace qintara
