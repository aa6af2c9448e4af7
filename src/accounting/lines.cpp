#include "accounting/lines.h"

#include "accounting/money.h"

namespace qintara {

int32_t lineCapacity(std::string_view kind) {
  if (kind == kLineAuto) return 8;
  if (kind == kLineSemi) return 6;
  if (kind == kLineManual) return 4;
  return 0;
}

int32_t lineMaintenance(std::string_view kind) {
  if (kind == kLineAuto) return 3;
  if (kind == kLineSemi) return 2;
  if (kind == kLineManual) return 1;
  return 0;
}

bool lineFinished(const ProdLine& line) { return line.installLeft < 1; }

int32_t totalCap(const Company& c) {
  int64_t sum = 0;
  for (const auto& line : c.lines)
    if (lineFinished(line)) sum += lineCapacity(line.kind);
  return clampToInt32(sum);
}

int32_t lineMaint(const Company& c) {
  int64_t sum = 0;
  for (const auto& line : c.lines)
    if (lineFinished(line)) sum += lineMaintenance(line.kind);
  return clampToInt32(sum);
}

}  // namespace qintara
