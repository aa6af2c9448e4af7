// The persisted records of a class's game. Every field here is written to the
// class file under its JSON key, in field order; the JSON shape of each record
// sits in records_json.cpp. A family of fields per material, product,
// development item or line kind is an array indexed by the catalog's
// enumerations, written under the keys the catalog names (game/catalog.h).
//
// Units: money, prices and costs are whole 万 (ten thousand yuan); product
// quantities are pieces and raw material 份; periods count periods of the
// class's calendar; times say their unit (Unix seconds or nanoseconds).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/catalog.h"
#include "game/course.h"
#include "game/shared_list.h"
#include "game/stages.h"

namespace qintara {

// Development or certification terms (Rules "p2DevPeriods", "p2DevCostPer" ...).
struct ResearchTerms {
  int32_t periods = 0;  // periods of paid work until done
  int32_t costPer = 0;  // 万 per period of work
};

// Purchase terms of a kind of line (Rules "manualCost" ... "autoInstall").
struct LineTerms {
  int32_t cost = 0;       // 万, purchase price and original cost
  int32_t lifeYears = 0;  // depreciation life in years
  int32_t residual = 0;   // 万, residual value
  int32_t install = 0;    // periods of installation before it produces
};

struct Rules {
  std::string presetName;   // "simple" or "classic"
  std::string presetLabel;  // display label of the preset
  int32_t periodsPerYear = 0;   // 1, 2 or 4; any other value counts as 1
  int32_t initCash = 0;         // 万, opening cash of a new company
  int32_t initManualLines = 0;  // manual lines a new company starts with
  bool enableClassic = false;   // P4, markets, factory, rush purchases, two-period receivables
  bool enableCashFlow = false;  // carried only; nothing depends on it
  bool easyWorkbook = false;    // the student view shows the period's working paper
  bool strictRoleLock = false;  // in group companies each action belongs to its board role
  int64_t randomSeed = 0;       // seed of the market draws; 0 seeds them from the clock
  int32_t draftTimeoutSec = 0;  // seconds per draft pick; 0 or less: no draft timer
  PerMaterial<int32_t> rawPrice;     // 万 per 份 ("r1Price", "r2Price")
  int32_t urgentRawMarkup = 0;       // 万 per 份 added to a rush purchase
  PerProduct<int32_t> maxPrice;      // 万 per piece, price ceiling ("p1MaxPrice" ...)
  PerResearch<ResearchTerms> researchTerms;  // development and certification terms
  PerLineKind<LineTerms> lineTerms;         // purchase terms per kind of line
  int32_t fixedCost = 0;         // 万 per period
  int32_t storageFee = 0;        // 万 per piece of stock per period
  int32_t shortLoanLimit = 0;    // 万 of short loans at most
  int32_t longLoanLimit = 0;     // 万 of long loans at most
  int32_t shortRatePct = 0;      // percent interest per period
  int32_t longRatePct = 0;       // percent interest per period
  int32_t emergencyRatePct = 0;  // percent interest per period of forced loans
  int32_t discountFeePct = 0;    // percent fee of a discounted receivable
  int32_t taxRatePct = 0;        // percent income tax
  int32_t factoryRentCost = 0;   // 万 per period while the factory is not owned (classic)
  int32_t factoryBuyCost = 0;    // 万, purchase price of the factory
  int32_t scoreWeightEq = 0;     // percent weight of equity in the score
  int32_t scoreWeightAcc = 0;    // percent weight of report accuracy
  int32_t scoreWeightPart = 0;   // percent weight of participation
};

// Whether the class's market has the product: those marked classicOnly (P4)
// only under the classic rules.
inline bool productOffered(const Rules& rules, Product p) { return !spec(p).classicOnly || rules.enableClassic; }

struct Member {
  Role role = Role::kNone;  // its key in Company members, written as its text form
  std::string name;       // person name, at most 8 characters
  std::string studentId;  // student number; omitted when empty
  std::string pin;        // salted hash of the re-login PIN (four digits: plain, older files); omitted when empty
  std::string token;      // current login token; omitted when empty
  int32_t ops = 0;        // student actions accepted from this member
  // The same by kind of operation (OperationKind codes); omitted when empty.
  // Kept as counts because the audit trail holds only a company's last 300
  // entries, less than a course of one busy team.
  std::map<std::string, int32_t> opsByKind;

  bool operator==(const Member&) const = default;
};

// One row of an imported class list.
struct RosterStudent {
  std::string studentId;  // student number
  std::string name;       // student name
  std::string groupName;  // planned group
  std::string role;       // planned board role, upper case
  std::string pin;        // planned PIN, hashed like Member pin
};

// A macro event the teacher can release.
struct CustomEvent {
  std::string id;       // event identifier
  std::string name;     // display name
  std::string kind;     // effect: "r1_price", "r2_price", "demand_pct", "manual_fine", "cash_delta", ...
  int32_t delta = 0;    // size of the effect (万, or percent for demand_pct)
  std::string message;  // news text shown on release
};

// One product's row of the period's forecast.
struct ForecastItem {
  std::string product;   // product code
  int32_t demand = 0;    // expected pieces
  int32_t avgPrice = 0;  // 万 per piece, expected
  std::string trend;     // "up", "flat" or "down"
};

// An order in the period's contract pool.
struct Contract {
  int32_t id = 0;         // number within the period, from 1
  std::string product;    // product code
  std::string market;     // market code; empty under the simple rules
  int32_t qty = 0;        // pieces to deliver
  int32_t price = 0;      // 万 per piece
  int32_t arPeriods = 0;  // periods until the receivable is collected; 0: cash on delivery
  std::string needIso;    // certificate code required ("ISO9000", "ISO14000"), or empty
  int32_t takenBy = 0;    // id of the company that took it; 0 while open
  std::string takenStr;   // name of that company
};

struct Loan {
  int32_t id = 0;          // per company, from nextLoanId
  std::string kind;        // "short", "long" or "emergency" (see loanKindOf); any other kind owes nothing
  int32_t principal = 0;   // 万 still owed
  int32_t ratePct = 0;     // percent interest per period
  int32_t startYear = 0;   // year and period it was taken
  int32_t startHalf = 0;
  int32_t dueYear = 0;     // carried only (0)
  int32_t dueHalf = 0;
  int32_t periodsRem = 0;  // periods until repaid at a period close

  bool operator==(const Loan&) const = default;
};

struct ProdLine {
  int32_t id = 0;           // per company, from nextLineId
  std::string kind;         // line kind code (see lineKindOf); any other kind neither produces nor costs upkeep
  int32_t origCost = 0;     // 万, purchase price
  int32_t residualVal = 0;  // 万, residual value
  int32_t lifeYears = 0;    // depreciation life in years
  int32_t accumDeprec = 0;  // 万, accumulated depreciation
  int32_t installLeft = 0;  // installation periods still to run; below 1 the line produces

  bool operator==(const ProdLine&) const = default;
};

// One cost layer of a stock, consumed oldest first.
struct InventoryBatch {
  int32_t qty = 0;       // pieces or 份
  int32_t unitCost = 0;  // 万 per piece or 份

  bool operator==(const InventoryBatch&) const = default;
};

// An open receivable.
struct ARItem {
  int32_t amount = 0;      // 万
  int32_t periodsRem = 0;  // periods until collected

  bool operator==(const ARItem&) const = default;
};

// A tax loss carried forward.
struct LossCarry {
  int32_t year = 0;    // year in which the loss arose
  int32_t amount = 0;  // 万 still to offset

  bool operator==(const LossCarry&) const = default;
};

// A free-bidding offer.
struct Bid {
  int32_t qty = 0;    // pieces offered
  int32_t price = 0;  // 万 per piece
  int64_t at = 0;     // Unix nanoseconds of the submission (earlier wins a tie)

  bool operator==(const Bid&) const = default;
};

// The open period's income and cash-flow figures, all 万.
struct PeriodLedger {
  int32_t revenue = 0;
  int32_t cogs = 0;           // cost of goods sold, at FIFO cost
  int32_t rdAndIso = 0;       // development and certification
  int32_t marketDevCost = 0;  // market development
  int32_t adSpend = 0;        // advertising
  int32_t fixedAndMaint = 0;  // fixed cost and line maintenance
  int32_t factoryRent = 0;
  int32_t storage = 0;
  int32_t interest = 0;
  int32_t discountFee = 0;    // fees of discounted receivables
  int32_t depreciation = 0;   // at year end only
  int32_t disposalGain = 0;   // gain (or loss, negative) on lines sold
  int32_t nonOpIncome = 0;
  int32_t nonOpExpense = 0;
  int32_t tax = 0;
  int32_t netProfit = 0;
  int32_t opCashIn = 0;       // operating cash received
  int32_t opCashOut = 0;      // operating cash paid
  int32_t invCashNet = 0;     // investing cash flow, net
  int32_t finCashNet = 0;     // financing cash flow, net

  bool operator==(const PeriodLedger&) const = default;
};

// One settled period of a company, all amounts 万.
struct PeriodHistory {
  std::string label;  // period label ("第1年 Q2")
  int32_t year = 0;
  int32_t half = 0;   // period within the year
  int32_t cash = 0;
  int32_t totalAssets = 0;
  int32_t totalLiab = 0;
  int32_t equity = 0;
  int32_t revenue = 0;
  int32_t netProfit = 0;

  bool operator==(const PeriodHistory&) const = default;
};

// One verification of a submitted financial report (every submission, the
// first-period warning included), kept so the class can see which report
// items it gets wrong. The item keys are those of engine/report_record.h.
struct ReportCheck {
  int32_t year = 0;
  int32_t half = 0;
  std::string outcome;             // "pass", "warning" or "fine"
  int32_t fine = 0;                // omitted when empty
  std::vector<std::string> wrong;  // keys of the wrong items; omitted when empty
  Role seat = Role::kNone;         // seat of the member who filed it; omitted when kNone (older files)
  std::string actor;               // that member's name; omitted when empty

  bool operator==(const ReportCheck&) const = default;
};

struct AuditEntry {
  std::string at;      // local time of day, "15:04:05"
  std::string period;  // bracketed period label, "[第1年 Q2]"
  std::string role;    // seat of the member who acted
  std::string actor;   // the member's name
  std::string action;  // action identifier
  std::string detail;  // short description

  bool operator==(const AuditEntry&) const = default;
};

// Progress of one development or certification item.
struct ResearchProgress {
  int32_t done = 0;   // periods of work completed ("p2DevDone" ...)
  bool paid = false;  // this period's work is paid; counted at the next advance ("p2DevPaid" ...)

  bool operator==(const ResearchProgress&) const = default;
};

using Batches = std::vector<InventoryBatch>;

// Everything a company owns, owes and has done except its journals: what the
// derived figures read and what a view copies under the state lock.
struct CompanyState {
  int32_t id = 0;           // unique in the class, from Game nextId
  CompanyMode mode = CompanyMode::kNone;  // "solo" or "trio", written as its text form
  bool isAi = false;        // a computer-run rival
  std::string inviteCode;   // four digits for team mates to join; omitted when empty
  std::string name;
  std::string motto;
  bool registered = false;  // founded (or an AI or demonstration company)
  bool bankrupt = false;    // insolvent and frozen
  std::map<Role, Member> members;  // seated people by board role, keyed by its text form
  int32_t stage = 0;          // stage in the current period, 0 to 5 (game/stages.h)
  int32_t paidInCapital = 0;  // 万
  int32_t retained = 0;       // 万, retained earnings
  int32_t periodAccum = 0;    // 万, pre-tax profit of the year's earlier periods, taxed at year end
  int32_t cash = 0;           // 万
  std::vector<ARItem> arItems;   // open receivables
  PerMaterial<Batches> raw;      // raw material in stock ("r1Batches", "r2Batches")
  PerMaterial<Batches> transit;  // raw material ordered, delivered next period ("r1Transit" ...)
  PerProduct<Batches> goods;     // finished goods ("p1Batches" ...)
  PerProduct<Batches> wip;       // work in progress, finished next period ("wipP1" ...)
  std::vector<ProdLine> lines;
  int32_t nextLineId = 0;     // last line id handed out
  bool factoryOwned = false;  // the factory has been bought (classic)
  int32_t factoryCost = 0;    // 万, purchase price of the owned factory
  int32_t factoryDeprec = 0;  // 万, its accumulated depreciation
  std::map<std::string, bool> markets;           // market code -> may sell there
  std::map<std::string, int32_t> marketDevDone;  // market code -> periods of development done
  std::map<std::string, bool> marketDevPaid;     // market code -> development paid this period
  PerResearch<ResearchProgress> research;        // development and certification progress
  int32_t usedCap = 0;        // pieces of capacity used this period
  std::vector<Loan> loans;
  int32_t nextLoanId = 0;     // last loan id handed out
  std::vector<LossCarry> lossCarries;
  bool creditPenalty = false;  // after a serious report fine: halved loan limits, +3 points interest at the next close
  bool adPenalty = false;      // after dumping below cost: advertising counts 0.9 in the next draft order
  int32_t adSpend = 0;         // 万 of advertising this period
  bool adLocked = false;       // advertising locked for this period
  int64_t adAt = 0;            // Unix nanoseconds when it was locked (earlier wins a tie)
  std::map<std::string, Bid> bids;  // product code -> this period's free-bidding offer
  bool bidSubmitted = false;
  PeriodLedger ledger;         // the open period's figures
  int32_t reportRetries = 0;   // report retries used this period
  bool reportDone = false;     // this period's report is closed
  int32_t reportPassCnt = 0;   // periods whose report matched at the first try
  int32_t reportTotalCnt = 0;  // periods whose report was closed
  int32_t taxFines = 0;        // 万 of report fines, all periods
  std::vector<ReportCheck> reportChecks;  // what each closed report got wrong; omitted when empty
  int32_t ops = 0;             // student actions accepted
  std::vector<PeriodHistory> history;  // one row per settled period

  bool operator==(const CompanyState&) const = default;
};

// What a class file holds of a company: its state, then its two journals.
// The journals are shared between copies, so a copy of the record (for a save
// or a stage snapshot) costs the state's fields and two references.
struct CompanyRecord : CompanyState {
  SharedList<std::string> log;   // business log, oldest first, at most 200 lines
  SharedList<AuditEntry> audit;  // audit trail, oldest first, at most 300 entries

  bool operator==(const CompanyRecord&) const = default;
};

// A company's stage snapshots: stage number -> the company as it entered
// that stage this period. Nothing here is changed once made: copies share one
// map of shared records, so a copy of the company (a tick's, a save's) costs
// one reference here, and taking a snapshot makes a new map of a few
// references beside one new record.
class StageSnapshots {
 public:
  bool empty() const { return !map_ || map_->empty(); }
  size_t size() const { return map_ ? map_->size() : 0; }
  bool contains(int stage) const { return find(stage) != nullptr; }
  // The stage's snapshot, or nullptr.
  const CompanyRecord* find(int stage) const;
  // These snapshots with `record` as the stage's, in place of an earlier one.
  StageSnapshots with(int stage, CompanyRecord record) const;
  void clear() { map_.reset(); }
  // What this holds, for freeing later (retire) when it is dropped.
  std::shared_ptr<const void> piece() const { return map_; }

 private:
  using Map = std::map<int, std::shared_ptr<const CompanyRecord>>;
  std::shared_ptr<const Map> map_;
};

// A company in play: its record and what is kept in memory only, never
// written to a file or a payload.
struct Company : CompanyRecord {
  StageSnapshots snapshots;
  // Unix nanoseconds of the last accepted student action (rate limit).
  int64_t lastOp = 0;
};

// What the teacher arranged for one company's draft turns: more time for
// each turn, and a hold on the countdown of its turn in the running draft.
struct DraftTime {
  int32_t companyId = 0;
  int32_t factor = 1;     // the class's seconds per turn times this (1 to 3; 0 reads as 1)
  int32_t extraSec = 0;   // seconds added to each turn (0 to 600)
  bool held = false;      // its turn's countdown stands still until resumed; ends with its turn or the draft
  int64_t heldRem = 0;    // seconds left on its turn while its countdown stands still

  bool operator==(const DraftTime&) const = default;
};

struct Game {
  int32_t schemaVer = 0;    // file schema version, 2
  std::string classId;      // stem of the class file name
  std::string className;
  int32_t year = 0;         // 0: preparation before the first period
  int32_t half = 0;         // period within the year, 1 to periodsPerYear; 0 in preparation
  GroupMode groupMode = GroupMode::kNone;  // forms students may found: "solo", "trio" or "mixed"
  MarketPhase marketPhase = MarketPhase::kNone;  // written as its text form
  bool paused = false;      // the teacher has paused all student actions
  Rules rules;
  std::vector<CustomEvent> customEvents;  // never empty after creation or loading
  std::vector<RosterStudent> roster;      // imported class list
  PerProduct<int32_t> demand;             // pieces of free-market demand this period ("demandP1" ...)
  std::vector<ForecastItem> forecast;
  std::vector<Contract> contracts;
  std::vector<int32_t> draftOrder;  // company ids in picking order
  int32_t draftIdx = 0;             // position in draftOrder of the company whose turn it is
  std::vector<DraftTime> draftTimes;  // the teacher's arrangements, one per company at most; omitted when empty
  std::string timerLabel;           // caption of the running countdown; empty when none
  int64_t timerEndAt = 0;           // Unix seconds when the countdown ends; 0 when none
  int64_t timerPausedRem = 0;       // seconds left on a countdown frozen by a pause; omitted when empty
  std::string broadcast;            // the teacher's notice
  int32_t broadcastTo = 0;          // id of the only company that sees it; 0: everyone
  bool broadcastPop = false;        // shown as a pop-up
  int64_t broadcastAt = 0;          // Unix nanoseconds when it was sent
  std::vector<std::string> news;       // class news, oldest first, at most 50
  std::vector<std::string> marketLog;  // market events of this period, oldest first
  std::vector<Company> companies;      // in founding order
  int32_t nextId = 0;     // id of the next company founded
  int64_t version = 0;    // change counter, raised by every change
  // What the classroom screen shows, written as its text form; omitted while
  // it chooses by the market phase.
  ScreenView screenView = ScreenView::kNone;
  // The course (game/course.h), each omitted while empty.
  bool peerRatingOpen = false;          // members may rate their team mates
  std::vector<PeerRating> peerRatings;  // one per rater and team mate
  GradeWeights gradeWeights;            // all zero: the defaults
  std::vector<Lesson> lessons;          // oldest first
  SharedList<ClassEvent> timeline;      // oldest first, at most kTimelineCap entries

  // The company with this id, or nullptr.
  Company* findCompany(int32_t companyId);
  const Company* findCompany(int32_t companyId) const;
};

// An entry of the class list.
struct ClassMeta {
  std::string id;         // class id
  std::string name;       // class name
  std::string updatedAt;  // local time the class file was last written, "2006-01-02 15:04"
  std::string summary;    // period label and company count
};

// A named copy of a game.
struct SaveSlot {
  std::string name;
  std::string savedAt;  // local time, "2006-01-02 15:04:05"
  std::string summary;  // period label and company count
  Game gameState;
};

}  // namespace qintara
