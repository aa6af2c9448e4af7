// The class file's text, made without the state lock.
//
// Under the lock a save only copies the game: its class-wide fields, and each
// company's record, whose journals are shared with the company (a reference,
// not hundreds of lines). The text is written from the copy afterwards, and a
// company whose record is unchanged since the last text keeps its text from
// then, so a save writes again only the companies that changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/mutex.h"
#include "game/records.h"

namespace qintara {

// The game as a save takes it under the state lock.
struct SaveCopy {
  Game frame;  // the game with its companies list left empty
  std::vector<CompanyRecord> companies;
};

// Copies the game for a save; hold the state lock. The companies list is
// set aside while the class-wide fields are copied and is back in place on
// return, whatever happens.
SaveCopy copyForSave(Game& game);

// The game of a copy as a whole again (for a save slot, or a test).
Game gameOf(const SaveCopy& copy);

class ClassTextCache {
 public:
  // Exactly toIndentedJSONText(gameOf(copy)), reusing the text of every
  // company whose record is the same as at the last call.
  std::string classText(const SaveCopy& copy);

 private:
  // A company's text and what it was written from. The journals are told
  // apart by their stamps, so the cache holds no reference that would make
  // the next change of a journal copy it.
  struct Entry {
    CompanyState state;
    uint64_t logStamp = 0;
    uint64_t auditStamp = 0;
    std::shared_ptr<const std::string> text;
  };
  Mutex mutex_;
  std::unordered_map<int32_t, Entry> byCompanyId_ GUARDED_BY(mutex_);
};

}  // namespace qintara
