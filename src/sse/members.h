// The seated members of a company as the student and teacher views list them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sse/online_counts.h"
#include "base/json.h"
#include "game/records.h"

namespace qintara {

struct MemberSummary {
  Role role = Role::kNone;  // written as its text form
  std::string name;
  std::string studentId;  // omitted when empty
  int32_t ops = 0;
  bool online = false;

  bool operator==(const MemberSummary&) const = default;
};

void to_json(Json& j, const MemberSummary& m);

// The seated members in board order: "CEO" alone for a solo company, else
// "CEO", "CFO", "CMO"; empty seats are left out. A member is online while at
// least one stream of its token is open.
std::vector<MemberSummary> memberSummaries(const Company& c, const OnlineCounts& online);

// The last n entries of a journal (a list or a shared list), oldest first.
template <class Journal>
std::vector<std::string> lastEntries(const Journal& journal, size_t n) {
  const size_t from = journal.size() > n ? journal.size() - n : 0;
  std::vector<std::string> out;
  out.reserve(journal.size() - from);
  for (size_t i = from; i < journal.size(); ++i) out.push_back(journal[i]);
  return out;
}

}  // namespace qintara
