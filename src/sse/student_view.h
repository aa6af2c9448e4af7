// The student's document: the class's common state, the leaderboard and, when
// the login token holds a seat, the full view of the student's own company.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/score.h"
#include "sse/board.h"
#include "sse/encode_pool.h"
#include "sse/members.h"
#include "sse/online_counts.h"
#include "sse/view_text.h"
#include "base/json.h"
#include "game/records.h"
#include "server/seat_table.h"

namespace qintara {

// The company as its members see it, gathered under the state lock: the
// company without its journals, and what needs the whole class or the open
// streams. Its JSON keys are all listed once, in studentCompanyJSON.
struct StudentCompanyView {
  CompanyState company;  // with the figures of a period not begun while it waits
  bool waiting = false;  // sits out the open period (engine/engine_common.h)
  int32_t score = 0;
  std::vector<std::string> diagnoses;
  std::vector<MemberSummary> members;
  std::vector<std::string> log;  // the last lines of the business log
  bool hasMoreLogs = false;      // the log holds more lines
  int64_t draftTurnSec = 0;      // seconds the company has for a draft turn; 0: no draft countdown

  bool operator==(const StudentCompanyView&) const = default;
};

StudentCompanyView gatherStudentCompanyView(const Company& c, const Game& game, const OnlineCounts& online,
                                            EquityRange range);

// The view as a JSON object under the class's rules; needs no lock. While the
// period's report is still to be drawn up (stage 4, report not done) the
// period's books are hidden: the ledger reads all zeros (under the easy
// workbook only netProfit is 0) and the history lacks its last row. A company
// that sits out the open period carries "waiting" true (the key is left out
// otherwise), the figures of a period not begun and no diagnoses.
Json studentCompanyJSON(const StudentCompanyView& view, const Rules& rules);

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
  // Whether the token held a seat at that moment.
  bool holdsSeat(std::string_view token) const { return seats_->find(token) != nullptr; }

 private:
  friend class StudentDocuments;
  std::optional<ViewText> assemble(std::string_view token, bool onlyCovered) const;

  std::vector<KeyTextRef> head_;   // appName .. draftHeldRem
  KeyTextRef broadcast_[2];        // [addressed to the student]
  KeyTextRef broadcastPop_[2];
  KeyTextRef broadcastAt_, noCompany_, noRole_, board_, version_;
  std::vector<KeyTextRef> companies_;  // "me" by company index; null when not gathered
  std::vector<bool> addressed_;        // by company index: the broadcast reaches it
  bool toWholeClass_ = false;          // the broadcast reaches students without a company
  std::map<std::string, KeyTextRef, std::less<>> roles_;  // "myRole" by seat key
  std::shared_ptr<const SeatTable> seats_;
};

// The key of a patch of the student's own company: {"field":value, ...},
// the fields whose text changed, each already in the company object. Made
// only when the company's fields are the same as before, in the same order.
inline constexpr std::string_view kCompanyPatchKey = "$me";

// What the student documents of one tick leave for the next: each company's
// "me" key with the view it was encoded from, and the class-wide keys. A
// company's key is encoded again only when its view or the rules changed;
// otherwise the next tick reuses the key, text and compressed form alike. A
// key encoded again carries the patch of its changed fields from the last
// one (kCompanyPatchKey) when that is clearly shorter than the whole.
class StudentViewCache {
 private:
  friend class StudentDocuments;
  struct Encoded {
    StudentCompanyView view;
    KeyTextRef me;
    std::vector<std::pair<std::string, std::string>> fields;  // of "me": each field's name and value as text
  };
  std::unordered_map<int32_t, Encoded> companies_;  // by company id: those of the last tick
  std::unordered_map<std::string, KeyTextRef> head_;  // the class-wide keys by name
};

// Gathers the student documents of one moment of an unchanging copy of the
// game in three steps: request() notes what a token's document needs (each
// company's view at most once, however many students are served); gather()
// builds the companies' views from the game, spread over a pool; encode() then
// writes the JSON texts, the game no longer needed.
class StudentDocuments {
 public:
  // The game is read only until gather() has returned; `seats` is the game's seat table.
  // `board` is the "board" key the students get.
  StudentDocuments(const Game& game, std::shared_ptr<const SeatTable> seats, const OnlineCounts& online,
                   KeyTextRef board, EquityRange range);
  // Notes the document of this login token.
  void request(std::string_view token);
  // Builds the view of every company requested, spreading the companies over
  // the pool; each task reads the game and writes its own company's view
  // alone. Call once, after the last request, while the game is still there.
  void gather(EncodePool& pool);
  // Encodes everything gathered, reusing the cache's keys whose inputs did not
  // change and spreading the companies over the pool, and leaves this tick's
  // keys in the cache; needs no lock and reads no game. Call once, after
  // gather().
  std::shared_ptr<const StudentViews> encode(StudentViewCache& cache, EncodePool& pool);

 private:
  const Game& game_;
  const OnlineCounts& online_;
  KeyTextRef board_;
  const EquityRange range_;
  const Rules rules_;  // read by encode()
  std::shared_ptr<const SeatTable> seats_;
  Json head_;  // the class-wide keys
  std::string broadcast_;
  bool broadcastPop_;
  int64_t broadcastAt_;
  int32_t broadcastTo_;
  int64_t version_;
  std::vector<std::optional<StudentCompanyView>> companies_;  // by company index, made by gather()
  std::vector<bool> requested_;                               // by company index: its view is to be gathered
  std::vector<bool> addressed_;
  std::set<std::string, std::less<>> roles_;  // seat keys of the students served
};

// One student document: a token that holds no seat gets `me` null and an
// empty `myRole`.
std::string buildStudentPayload(const Game& game, const std::string& token, const OnlineCounts& online,
                                const std::vector<BoardItem>& board, int32_t highestEquity, int32_t lowestEquity);

}  // namespace qintara
