// The persisted records of a class's game. Every field here is written to the
// class file; the JSON shape of each record sits in records_json.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qintara {

struct Rules {
  std::string presetName;
  std::string presetLabel;
  int32_t periodsPerYear = 0;
  int32_t initCash = 0;
  int32_t initManualLines = 0;
  bool enableClassic = false;
  bool enableCashFlow = false;
  bool easyWorkbook = false;
  bool strictRoleLock = false;
  int64_t randomSeed = 0;
  int32_t draftTimeoutSec = 0;
  int32_t r1Price = 0;
  int32_t r2Price = 0;
  int32_t urgentRawMarkup = 0;
  int32_t p1MaxPrice = 0;
  int32_t p2MaxPrice = 0;
  int32_t p3MaxPrice = 0;
  int32_t p4MaxPrice = 0;
  int32_t p2DevPeriods = 0;
  int32_t p2DevCostPer = 0;
  int32_t p3DevPeriods = 0;
  int32_t p3DevCostPer = 0;
  int32_t p4DevPeriods = 0;
  int32_t p4DevCostPer = 0;
  int32_t iso9000Periods = 0;
  int32_t iso9000CostPer = 0;
  int32_t iso14000Periods = 0;
  int32_t iso14000CostPer = 0;
  int32_t manualCost = 0;
  int32_t semiCost = 0;
  int32_t autoCost = 0;
  int32_t manualLifeYears = 0;
  int32_t semiLifeYears = 0;
  int32_t autoLifeYears = 0;
  int32_t manualResidual = 0;
  int32_t semiResidual = 0;
  int32_t autoResidual = 0;
  int32_t manualInstall = 0;
  int32_t semiInstall = 0;
  int32_t autoInstall = 0;
  int32_t fixedCost = 0;
  int32_t storageFee = 0;
  int32_t shortLoanLimit = 0;
  int32_t longLoanLimit = 0;
  int32_t shortRatePct = 0;
  int32_t longRatePct = 0;
  int32_t emergencyRatePct = 0;
  int32_t discountFeePct = 0;
  int32_t taxRatePct = 0;
  int32_t factoryRentCost = 0;
  int32_t factoryBuyCost = 0;
  int32_t scoreWeightEq = 0;
  int32_t scoreWeightAcc = 0;
  int32_t scoreWeightPart = 0;
};

struct Member {
  std::string role;
  std::string name;
  std::string studentId;  // omitted when empty
  std::string pin;        // salted hash; omitted when empty
  std::string token;      // omitted when empty
  int32_t ops = 0;
};

struct RosterStudent {
  std::string studentId;
  std::string name;
  std::string groupName;
  std::string role;
  std::string pin;
};

struct CustomEvent {
  std::string id;
  std::string name;
  std::string kind;
  int32_t delta = 0;
  std::string message;
};

struct ForecastItem {
  std::string product;
  int32_t demand = 0;
  int32_t avgPrice = 0;
  std::string trend;
};

struct Contract {
  int32_t id = 0;
  std::string product;
  std::string market;
  int32_t qty = 0;
  int32_t price = 0;
  int32_t arPeriods = 0;
  std::string needIso;
  int32_t takenBy = 0;
  std::string takenStr;
};

struct Loan {
  int32_t id = 0;
  std::string kind;
  int32_t principal = 0;
  int32_t ratePct = 0;
  int32_t startYear = 0;
  int32_t startHalf = 0;
  int32_t dueYear = 0;
  int32_t dueHalf = 0;
  int32_t periodsRem = 0;
};

struct ProdLine {
  int32_t id = 0;
  std::string kind;
  int32_t origCost = 0;
  int32_t residualVal = 0;
  int32_t lifeYears = 0;
  int32_t accumDeprec = 0;
  int32_t installLeft = 0;
};

struct InventoryBatch {
  int32_t qty = 0;
  int32_t unitCost = 0;
};

struct ARItem {
  int32_t amount = 0;
  int32_t periodsRem = 0;
};

struct LossCarry {
  int32_t year = 0;
  int32_t amount = 0;
};

struct Bid {
  int32_t qty = 0;
  int32_t price = 0;
  int64_t at = 0;
};

struct PeriodLedger {
  int32_t revenue = 0;
  int32_t cogs = 0;
  int32_t rdAndIso = 0;
  int32_t marketDevCost = 0;
  int32_t adSpend = 0;
  int32_t fixedAndMaint = 0;
  int32_t factoryRent = 0;
  int32_t storage = 0;
  int32_t interest = 0;
  int32_t discountFee = 0;
  int32_t depreciation = 0;
  int32_t disposalGain = 0;
  int32_t nonOpIncome = 0;
  int32_t nonOpExpense = 0;
  int32_t tax = 0;
  int32_t netProfit = 0;
  int32_t opCashIn = 0;
  int32_t opCashOut = 0;
  int32_t invCashNet = 0;
  int32_t finCashNet = 0;
};

struct PeriodHistory {
  std::string label;
  int32_t year = 0;
  int32_t half = 0;
  int32_t cash = 0;
  int32_t totalAssets = 0;
  int32_t totalLiab = 0;
  int32_t equity = 0;
  int32_t revenue = 0;
  int32_t netProfit = 0;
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
};

struct AuditEntry {
  std::string at;
  std::string period;
  std::string role;
  std::string actor;
  std::string action;
  std::string detail;
};

using Batches = std::vector<InventoryBatch>;

struct Company {
  int32_t id = 0;
  std::string mode;
  bool isAi = false;
  std::string inviteCode;  // omitted when empty
  std::string name;
  std::string motto;
  bool registered = false;
  bool bankrupt = false;
  std::map<std::string, Member> members;
  int32_t stage = 0;
  int32_t paidInCapital = 0;
  int32_t retained = 0;
  int32_t periodAccum = 0;
  int32_t cash = 0;
  std::vector<ARItem> arItems;
  Batches r1Batches;
  Batches r2Batches;
  Batches r1Transit;
  Batches r2Transit;
  Batches p1Batches;
  Batches p2Batches;
  Batches p3Batches;
  Batches p4Batches;
  Batches wipP1;
  Batches wipP2;
  Batches wipP3;
  Batches wipP4;
  std::vector<ProdLine> lines;
  int32_t nextLineId = 0;
  bool factoryOwned = false;
  int32_t factoryCost = 0;
  int32_t factoryDeprec = 0;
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
  int32_t usedCap = 0;
  std::vector<Loan> loans;
  int32_t nextLoanId = 0;
  std::vector<LossCarry> lossCarries;
  bool creditPenalty = false;
  bool adPenalty = false;
  int32_t adSpend = 0;
  bool adLocked = false;
  int64_t adAt = 0;
  std::map<std::string, Bid> bids;
  bool bidSubmitted = false;
  PeriodLedger ledger;
  int32_t reportRetries = 0;
  bool reportDone = false;
  int32_t reportPassCnt = 0;
  int32_t reportTotalCnt = 0;
  int32_t taxFines = 0;
  std::vector<ReportCheck> reportChecks;  // omitted when empty
  int32_t ops = 0;
  std::vector<PeriodHistory> history;
  std::vector<std::string> log;
  std::vector<AuditEntry> audit;

  // In memory only, never written to a file or a payload.
  // Stage number -> JSON text of the company as it entered that stage this period.
  std::map<int, std::string> snapshots;
  // Unix nanoseconds of the last accepted student action (rate limit).
  int64_t lastOp = 0;
};

struct Game {
  int32_t schemaVer = 0;
  std::string classId;
  std::string className;
  int32_t year = 0;
  int32_t half = 0;
  std::string groupMode;
  std::string marketPhase;
  bool paused = false;
  Rules rules;
  std::vector<CustomEvent> customEvents;
  std::vector<RosterStudent> roster;
  int32_t demandP1 = 0;
  int32_t demandP2 = 0;
  int32_t demandP3 = 0;
  int32_t demandP4 = 0;
  std::vector<ForecastItem> forecast;
  std::vector<Contract> contracts;
  std::vector<int32_t> draftOrder;
  int32_t draftIdx = 0;
  std::string timerLabel;
  int64_t timerEndAt = 0;
  int64_t timerPausedRem = 0;  // omitted when empty
  std::string broadcast;
  int32_t broadcastTo = 0;
  bool broadcastPop = false;
  int64_t broadcastAt = 0;
  std::vector<std::string> news;
  std::vector<std::string> marketLog;
  std::vector<Company> companies;
  int32_t nextId = 0;
  int64_t version = 0;
  // What the classroom screen shows: "" chooses by the market phase, "race"
  // always the equity race, "board" always the live feed. Omitted when empty.
  std::string screenView;

  // The company with this id, or nullptr.
  Company* findCompany(int32_t companyId);
  const Company* findCompany(int32_t companyId) const;
};

struct ClassMeta {
  std::string id;
  std::string name;
  std::string updatedAt;
  std::string summary;
};

struct SaveSlot {
  std::string name;
  std::string savedAt;
  std::string summary;
  Game gameState;
};

}  // namespace qintara
