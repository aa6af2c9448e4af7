/*
 * Maps a line's kind text to its catalog capacity and maintenance through lineKindOf and spec;
 * text of an unknown kind gives 0. The company totals count only lines that have finished
 * installing.
 */
#include "accounting/lines.h"

#include "accounting/money.h"

namespace qintara {

int32_t lineCapacity(std::string_view kind) {
  const auto k = lineKindOf(kind);
  return k ? spec(*k).capacity : 0;
}

int32_t lineMaintenance(std::string_view kind) {
  const auto k = lineKindOf(kind);
  return k ? spec(*k).maintenance : 0;
}

// An installLeft of 0 or a negative value both mean finished.
bool lineFinished(const ProdLine& line) { return line.installLeft < 1; }

bool hasFinishedLine(const CompanyState& c, LineKind leastKind) {
  for (const ProdLine& line : c.lines) {
    const auto k = lineKindOf(line.kind);
    // The >= relies on LineKind being ordered manual, semi, auto; a line of unknown kind never
    // qualifies.
    if (lineFinished(line) && k && *k >= leastKind) return true;
  }
  return false;
}

ProdLine newLine(int32_t id, LineKind kind, const Rules& rules) {
  const LineTerms& terms = rules.lineTerms[kind];
  ProdLine line;
  line.id = id;
  // The kind is stored as its text code, which lineKindOf reads back.
  line.kind = spec(kind).code;
  line.origCost = terms.cost;
  line.residualVal = terms.residual;
  line.lifeYears = terms.lifeYears;
  line.accumDeprec = 0;
  line.installLeft = terms.install;
  return line;
}

// Example: a finished manual and a finished semi line, plus an auto line still installing, give 4
// + 6 = 10.
int32_t totalCap(const CompanyState& c) {
  int64_t sum = 0;
  for (const auto& line : c.lines)
    if (lineFinished(line)) sum += lineCapacity(line.kind);
  return clampToInt32(sum);
}

int32_t lineMaint(const CompanyState& c) {
  int64_t sum = 0;
  for (const auto& line : c.lines)
    if (lineFinished(line)) sum += lineMaintenance(line.kind);
  return clampToInt32(sum);
}

}  // namespace qintara
