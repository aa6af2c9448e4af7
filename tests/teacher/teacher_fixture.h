// A class in a temporary data directory with a clock that stands still, for
// running teacher commands directly (no HTTP).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/new_game.h"
#include "handlers/teacher/frame.h"
#include "platform/platform.h"
#include "storage/storage.h"
#include "support/live_server.h"
#include "base/logger.h"
#include "game/records_json.h"
#include "support/unshared_state.h"

namespace qintara {

class TeacherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto manual = std::make_unique<ManualClock>();
    clock = manual.get();
    ctx.clock = std::move(manual);
    ctx.random = std::make_unique<platform::SystemRandom>();
    ctx.defaultPin = "2468";
    initStorage(ctx, dir.path() / "data");
    game() = newGame("c1", "一班", "simple");
  }
  void TearDown() override { setLogFile(nullptr); }

  Game& game() { return UnsharedState::game(ctx.state); }

  // Decodes and runs one command as the endpoint does.
  Outcome run(const Json& command) {
    auto decoded = decodeTeacherCommand(command);
    EXPECT_TRUE(decoded.ok()) << decoded.error();
    if (!decoded) return Outcome::refuse("undecodable");
    return runTeacherCommand(ctx, std::move(*decoded));
  }

  // A registered company with members seated under the given roles.
  Company& addCompany(const std::string& name, std::initializer_list<const char*> roles = {"CEO"},
                      const std::string& mode = "solo") {
    Company c = newCompany(game().nextId++, enumOf<CompanyMode>(mode), name, "", game().rules);
    c.registered = true;
    for (const char* role : roles)
      c.members[enumOf<Role>(role)] = Member{enumOf<Role>(role), name + role, "S" + std::string(role), "", "", 0};
    game().companies.push_back(std::move(c));
    return game().companies.back();
  }
  Company& company(int32_t id) { return *game().findCompany(id); }

  // The class file of the current game as it is on the disk.
  Game gameOnDisk() {
    std::ifstream in(classFilePath(ctx, game().classId), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    auto g = decodeRecordText<Game>(text);
    EXPECT_TRUE(g.ok()) << g.error();
    return g ? *g : Game{};
  }

  testing::TempDir dir;
  ServerContext ctx;
  ManualClock* clock = nullptr;
};

}  // namespace qintara
