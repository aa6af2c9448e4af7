// Production lines: the fixed per-kind capacity and maintenance, and the
// totals over a company's finished lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "types/records.h"

namespace qintara {

// Line kinds.
inline constexpr const char* kLineManual = "manual";
inline constexpr const char* kLineSemi = "semi";
inline constexpr const char* kLineAuto = "auto";

// A factory holds at most this many lines, the opening ones included.
inline constexpr int32_t kMaxLinesPerCompany = 12;

// Pieces per period: manual 4, semi 6, auto 8, any other kind 0.
int32_t lineCapacity(std::string_view kind);
// 万 per period: manual 1, semi 2, auto 3, any other kind 0.
int32_t lineMaintenance(std::string_view kind);
// A line is finished (produces and is maintained) once installLeft is below 1.
bool lineFinished(const ProdLine& line);

// Capacity of the finished lines.
int32_t totalCap(const Company& c);
// Maintenance of the finished lines.
int32_t lineMaint(const Company& c);

}  // namespace qintara
