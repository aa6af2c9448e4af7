// A small class for the student-side tests: a game in its first period, a
// stepping clock, real random bytes, and helpers that seat members with known
// login tokens and send action requests through the action frame.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/new_game.h"
#include "handlers/student/frame.h"
#include "handlers/student/registration.h"
#include "handlers/student/requests.h"
#include "platform/platform.h"
#include "base/clock.h"
#include "base/json.h"

namespace qintara::testing {

struct StudentWorld {
  Game game;
  ManualClock clock;
  platform::SystemRandom random;
  // Shared by copies of the world, as one server's limits are.
  std::shared_ptr<RegistrationLimits> limits = std::make_shared<RegistrationLimits>();
  std::string defaultPin = "5068";

  explicit StudentWorld(const char* preset = "simple") : game(newGame("t", "测试班", preset)) {
    game.year = 1;
    game.half = 1;
  }

  // A registered company at the given stage; each role gets the token
  // "<name>-<role>" and the member name "<role>-<name>".
  Company& addCompany(const std::string& name, int stage = 1, std::initializer_list<const char*> roles = {"CEO"},
                      const char* mode = nullptr) {
    bool solo = roles.size() == 1 && std::string(*roles.begin()) == "CEO";
    Company c = newCompany(game.nextId++, mode ? enumOf<CompanyMode>(mode) : (solo ? CompanyMode::kSolo : CompanyMode::kTrio), name, "", game.rules);
    c.registered = true;
    c.stage = stage;
    for (const char* role : roles) {
      Member m;
      m.role = enumOf<Role>(role);
      m.name = std::string(role) + "-" + name;
      m.token = name + "-" + role;
      c.members[m.role] = m;
    }
    game.companies.push_back(std::move(c));
    return game.companies.back();
  }

  Company& company(size_t index) { return game.companies.at(index); }

  // One action request, 200 ms after the previous one so the rate limit
  // never interferes unless a test wants it to.
  ActionResult act(const std::string& token, Json body) {
    clock.advanceMillis(200);
    body["token"] = token;
    auto request = decodeActionRequest(body);
    EXPECT_TRUE(request.ok()) << body.dump();
    return runStudentAction(game, *SeatTable::of(game), *request, clock);
  }

  // One registration request, from the teacher machine unless another
  // sender address is named.
  Outcome registerWith(Json body, const std::string& from = kTeacherMachine) {
    clock.advanceMillis(200);
    auto request = decodeRegisterRequest(body);
    EXPECT_TRUE(request.ok()) << body.dump();
    RegistrationEnv env{clock, random, defaultPin, *limits, from, from == kTeacherMachine};
    return registerStudent(game, *request, env);
  }
  static constexpr const char* kTeacherMachine = "127.0.0.1";
};

}  // namespace qintara::testing
