// The result of a student action or a teacher command: the reply envelope's
// `ok` and `msg`, plus any extra keys the reply carries.
#pragma once

#include <string>
#include <utility>

#include "base/json.h"

namespace qintara {

struct Outcome {
  bool ok = false;
  std::string msg;
  Json extra = Json::object();  // extra reply keys, in order

  static Outcome success(std::string msg, Json extra = Json::object()) {
    return Outcome{true, std::move(msg), std::move(extra)};
  }
  static Outcome refuse(std::string msg, Json extra = Json::object()) {
    return Outcome{false, std::move(msg), std::move(extra)};
  }
};

}  // namespace qintara
