// What every student action works with once the action frame has found the
// member's company and seat: the game, the company, the request, the clock,
// the role check and the audit writer.
#pragma once

#include <string>
#include <string_view>

#include "handlers/student/requests.h"
#include "base/clock.h"
#include "game/outcome.h"
#include "game/records.h"

namespace qintara {

// Made by the action frame under the state lock and gone before it is
// released: it holds references into the game.
struct ActionContext {
  Game& game;
  Company& company;
  Role seat;          // key of the requesting member in company.members
  std::string actor;  // the member's name
  const ActionRequest& request;
  const Clock& clock;
  int periodsPerYear = 1;
  OperationKind kind = OperationKind::kFinance;  // what the action counts as in the member's operations
  bool audited = false;  // the action changed the company and wrote its audit entry

  // Whether the requesting member may take an action owned by `role`: always
  // in a one-person company or when the class does not lock roles, otherwise
  // only from that seat.
  bool roleAllowed(Role role) const;
  // The refusal of the role check, naming the role's title.
  static Outcome roleRefusal(Role role);

  // Counts the operation for the company and the member (in all and by its
  // kind) and adds the audit entry under the seat and the member's name.
  void audit(std::string_view action, std::string_view detail);
  // A line in the company log.
  void log(std::string_view sentence);
};

}  // namespace qintara
