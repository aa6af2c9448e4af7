#include "storage/class_text.h"

#include <memory>
#include <string_view>
#include <utility>

#include "game/records_json.h"

namespace qintara {

SaveCopy copyForSave(Game& game) {
  SaveCopy copy;
  {
    // The companies go into the copy one by one as records; the rest of the
    // game is copied whole while its companies list is empty.
    struct SetAside {
      Game& game;
      std::vector<Company> companies;
      ~SetAside() { game.companies = std::move(companies); }
    } aside{game, std::move(game.companies)};
    copy.frame = game;
    copy.companies.reserve(aside.companies.size());
    for (const Company& company : aside.companies) copy.companies.push_back(company);
  }
  return copy;
}

Game gameOf(const SaveCopy& copy) {
  Game game = copy.frame;
  game.companies.reserve(copy.companies.size());
  for (const CompanyRecord& record : copy.companies) {
    Company company;
    static_cast<CompanyRecord&>(company) = record;
    game.companies.push_back(std::move(company));
  }
  return game;
}

std::string ClassTextCache::classText(const SaveCopy& copy) {
  MutexLock guard(mutex_);
  std::unordered_map<int32_t, Entry> next;
  std::vector<std::shared_ptr<const std::string>> texts;
  texts.reserve(copy.companies.size());
  for (const CompanyRecord& company : copy.companies) {
    const CompanyState& state = company;
    auto cached = byCompanyId_.find(company.id);
    std::shared_ptr<const std::string> text;
    if (cached != byCompanyId_.end() && cached->second.logStamp == company.log.stamp() &&
        cached->second.auditStamp == company.audit.stamp() && cached->second.state == state) {
      text = cached->second.text;
    } else {
      text = std::make_shared<const std::string>(companyFileText(company));
    }
    // Of two companies with one id (a hand-edited file) the last is kept;
    // the other is written anew each time, never mixed up with it.
    next.insert_or_assign(company.id, Entry{state, company.log.stamp(), company.audit.stamp(), text});
    texts.push_back(std::move(text));
  }
  byCompanyId_ = std::move(next);
  std::vector<std::string_view> views;
  views.reserve(texts.size());
  for (const auto& text : texts) views.push_back(*text);
  return classFileText(copy.frame, views);
}

}  // namespace qintara
