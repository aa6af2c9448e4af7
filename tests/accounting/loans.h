// A loan of the ledger's tests: only its kind and principal set.
#pragma once

#include <cstdint>

#include "game/records.h"

namespace qintara {

inline Loan loan(const char* kind, int32_t principal) {
  Loan l;
  l.kind = kind;
  l.principal = principal;
  return l;
}

}  // namespace qintara
