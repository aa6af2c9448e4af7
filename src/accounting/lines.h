// Production lines: the per-kind capacity and maintenance of the catalog, and
// the totals over a company's finished lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/records.h"

namespace qintara {

// A factory holds at most this many lines, the opening ones included.
inline constexpr int32_t kMaxLinesPerCompany = 12;

// Pieces per period of a finished line of this kind code: manual 4, semi 6,
// auto 8, any other kind 0.
int32_t lineCapacity(std::string_view kind);
// 万 per period of a finished line of this kind code: manual 1, semi 2, auto 3,
// any other kind 0.
int32_t lineMaintenance(std::string_view kind);
// A line is finished (produces and is maintained) once installLeft is below 1.
bool lineFinished(const ProdLine& line);
// Whether a finished line of at least this kind (in the order manual, semi,
// auto) stands in the company.
bool hasFinishedLine(const CompanyState& c, LineKind leastKind);

// A new line of the kind on the rules' terms, not yet depreciated, with the
// kind's installation periods still to run.
ProdLine newLine(int32_t id, LineKind kind, const Rules& rules);

// Capacity of the finished lines.
int32_t totalCap(const CompanyState& c);
// Maintenance of the finished lines.
int32_t lineMaint(const CompanyState& c);

}  // namespace qintara
