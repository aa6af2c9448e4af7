/*
 * Rebuilds a game from a practice run. newGame gives a clean game state, the class-level settings
 * and course records are copied over, and each company is founded anew with newCompany and given
 * back its identity and members.
 */
#include "engine/fresh_start.h"

#include "engine/lessons.h"
#include "engine/new_game.h"

namespace qintara {

Game freshStart(const Game& practice) {
  Game g = newGame(practice.classId, practice.className, practice.rules.presetName);
  g.rules = practice.rules;
  g.groupMode = practice.groupMode;
  g.roster = practice.roster;
  g.customEvents = practice.customEvents;
  g.screenView = practice.screenView;
  carryCourse(practice, g);
  // nextId is carried over so ids handed out later do not collide with the kept company ids.
  g.nextId = practice.nextId;
  g.version = practice.version + 1;
  for (const Company& old : practice.companies) {
    Company c = newCompany(old.id, old.mode, old.name, old.motto, g.rules);
    c.isAi = old.isAi;
    c.inviteCode = old.inviteCode;
    c.registered = old.registered;
    c.members = old.members;
    // Only the operation tallies are reset; everything else about each member is copied.
    for (auto& [seat, member] : c.members) {
      member.ops = 0;
      member.opsByKind.clear();
    }
    g.companies.push_back(std::move(c));
  }
  return g;
}

}  // namespace qintara
