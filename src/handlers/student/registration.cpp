#include "handlers/student/registration.h"

#include <limits>
#include <optional>
#include <string>

#include "engine/admission.h"
#include "engine/new_game.h"
#include "handlers/http_common.h"
#include "handlers/student/bookings.h"
#include "platform/pin_hash.h"
#include "game/journal.h"
#include "game/stages.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr const char* kMsgUnknownAction = "未知注册指令";
constexpr const char* kMsgNameTaken = "该公司名称已被注册，请换一个";
constexpr const char* kMsgPickRole = "请选择你要担任的董事职位";
constexpr const char* kMsgPinShort = "请设置 4 位数字重登口令";
constexpr const char* kPlaceholderGroup = "小组企业#";
constexpr const char* kPlaceholderPending = "筹备中企业#";
constexpr const char* kMsgCodesUsedUp = "本班小组邀请码已用尽，请联系老师";
constexpr const char* kMsgClassFull = "本班注册企业数已达上限";
constexpr const char* kMsgFoundingWait = "本机注册企业过于频繁，请 %lld 秒后再试";
constexpr const char* kMsgCodeWait = "邀请码输错次数过多，请 %lld 分钟后再试";
constexpr const char* kMsgPinWait = "口令输错次数过多，请 %lld 分钟后再试，或请老师重置口令";
constexpr const char* kMsgSeatLocked = "该席位口令输错次数过多，已暂停重登，请联系老师重置口令";
constexpr const char* kMsgPickSeat = "请在名单中选择本公司和自己的席位，并填写 4 位数字口令";
constexpr const char* kMsgNoSuchSeat = "未找到该席位，请刷新名单后重新选择";
constexpr size_t kTokenBytes = 12;

// The request after the common preparation: cleaned texts and the PIN to use.
struct Prepared {
  std::string personName;
  std::string studentId;
  std::string compName;
  std::string motto;
  std::string pin;      // the PIN to store or check (the default PIN when none was given)
  bool pinWellFormed = false;
  std::string inviteCode;
  Role role = Role::kNone;  // kNone when the request named no board seat
  std::string compId;  // relogin by seat: the picked company's id, as sent
};

Prepared prepare(const Game& game, const RegisterRequest& req, std::string_view defaultPin) {
  Prepared p;
  p.personName = cleanText(req.personName, 8);
  p.studentId = cleanText(req.studentId, 16);
  if (p.studentId.empty() && !p.personName.empty()) {
    for (const RosterStudent& row : game.roster) {
      if (row.name == p.personName && !row.studentId.empty()) {
        p.studentId = row.studentId;
        break;
      }
    }
  }
  p.compName = cleanText(req.compName, 14);
  p.motto = cleanText(req.motto, 30);
  std::string pin(trimUnicodeSpace(req.pin));
  p.pinWellFormed = pin.empty() || isPlainPin(pin);
  p.pin = pin.empty() ? std::string(defaultPin) : pin;
  p.inviteCode = trimUnicodeSpace(req.inviteCode);
  p.role = req.role;
  p.compId = req.compId;
  return p;
}

bool isPlaceholderName(std::string_view name) {
  return name.starts_with(kPlaceholderGroup) || name.starts_with(kPlaceholderPending);
}

// Whether a company other than `except` has exactly this name.
bool nameTaken(const Game& game, const std::string& name, const Company* except = nullptr) {
  for (const Company& c : game.companies)
    if (&c != except && c.name == name) return true;
  return false;
}

// A stored value of four digits is a PIN in plain form (older class files);
// anything else is a salted hash.
bool pinMatches(const std::string& pin, const std::string& stored) {
  if (!isPlainPin(stored)) return verifyPin(pin, stored);
  return constantTimeEquals(pin, stored);
}

Member seatMember(Role role, const Prepared& p, const std::string& token, RandomSource& random) {
  Member m;
  m.role = role;
  m.name = p.personName;
  m.studentId = p.studentId;
  m.pin = hashPin(p.pin, random);
  m.token = token;
  m.ops = 0;
  return m;
}

// Whole seconds or minutes of a wait, rounded up.
long long wholeUnits(int64_t nanos, int64_t unitNanos) {
  return static_cast<long long>((nanos + unitNanos - 1) / unitNanos);
}

// A refusal when the sender must still wait before founding another company.
std::optional<Outcome> foundingWaitRefusal(const RegistrationEnv& env) {
  if (env.teacherMachine) return std::nullopt;
  const int64_t wait = env.limits.foundingWait(env.peer, env.clock.unixNanos());
  if (wait <= 0) return std::nullopt;
  return Outcome::refuse(strf(kMsgFoundingWait, wholeUnits(wait, kNanosPerSecond)));
}

void countFounding(const RegistrationEnv& env) {
  if (!env.teacherMachine) env.limits.countFounding(env.peer, env.clock.unixNanos());
}

// A refusal when the class's group mode leaves out this form of company.
std::optional<Outcome> formRefusal(GroupMode groupMode, CompanyMode form) {
  if (form == CompanyMode::kSolo && groupMode == GroupMode::kTrio)
    return Outcome::refuse("老师当前设置为仅限【三人有限责任公司】模式");
  if (form == CompanyMode::kTrio && groupMode == GroupMode::kSolo)
    return Outcome::refuse("老师当前设置为仅限【一人有限责任公司】模式");
  return std::nullopt;
}

// A refusal that names the minutes left of a wait, when there is one.
std::optional<Outcome> waitRefusal(int64_t wait, const char* message) {
  if (wait <= 0) return std::nullopt;
  return Outcome::refuse(strf(message, wholeUnits(wait, kNanosPerMinute)));
}

Outcome tokenReply(std::string msg, const std::string& token, Json extra = Json::object()) {
  Json keys = Json::object();
  keys["token"] = token;
  for (auto it = extra.begin(); it != extra.end(); ++it) keys[it.key()] = it.value();
  return Outcome::success(std::move(msg), std::move(keys));
}

// Appends a newly founded company to the class and announces it; one that
// starts next period says so after its founding news.
void addFoundedCompany(Game& game, Company company, FirstPeriod start, const std::string& news, const Clock& clock) {
  game.nextId += 1;
  game.companies.push_back(std::move(company));
  addNews(game, clock, news);
  if (start == FirstPeriod::kNextPeriod) announceStartNextPeriod(game, game.companies.back(), clock);
}

bool classFull(const Game& game) { return game.companies.size() >= kMaxCompaniesPerClass; }

Outcome createSolo(Game& game, const Prepared& p, const RegistrationEnv& env) {
  if (p.personName.empty() || p.compName.empty()) return Outcome::refuse("请填写法定代表人姓名和企业字号名称");
  if (!p.pinWellFormed) return Outcome::refuse("请设置 4 位数字重登口令（方便换电脑登录）");
  if (nameTaken(game, p.compName)) return Outcome::refuse(kMsgNameTaken);
  if (classFull(game)) return Outcome::refuse(kMsgClassFull);
  if (game.nextId == std::numeric_limits<int32_t>::max()) return Outcome::refuse(kMsgOutOfRange);

  std::string token = randHex(env.random, kTokenBytes);
  Company c = newCompany(game.nextId, CompanyMode::kSolo, p.compName, p.motto, game.rules);
  c.registered = true;
  c.members[Role::kCEO] = seatMember(Role::kCEO, p, token, env.random);
  const FirstPeriod start = admitToPeriodCycle(game, c);
  addLog(c, game,
         strf("一人有限责任公司「%s」工商注册成立！实收资本 %d万（现金 %d万 + 初始产线）", c.name.c_str(),
              c.paidInCapital, c.cash));
  addAudit(c, game, env.clock, codeOf(Role::kCEO), p.personName, "register", "注册一人公司：" + c.name);
  addFoundedCompany(game, std::move(c), start, strf("「%s」（一人公司）正式注册成立", p.compName.c_str()), env.clock);
  return tokenReply("公司注册成功", token);
}

Outcome createTrio(Game& game, const Prepared& p, const RegistrationEnv& env) {
  if (p.personName.empty()) return Outcome::refuse("请填写你的姓名");
  if (!p.pinWellFormed) return Outcome::refuse(kMsgPinShort);
  if (p.role == Role::kNone) return Outcome::refuse(kMsgPickRole);
  if (p.role == Role::kCEO) {
    if (p.compName.empty()) return Outcome::refuse("董事兼总经理需同时填写公司名称");
    if (nameTaken(game, p.compName)) return Outcome::refuse(kMsgNameTaken);
  }
  std::optional<std::string> drawn = genInviteCode(game, env.random);
  if (!drawn) return Outcome::refuse(kMsgCodesUsedUp);
  if (classFull(game)) return Outcome::refuse(kMsgClassFull);
  if (game.nextId == std::numeric_limits<int32_t>::max()) return Outcome::refuse(kMsgOutOfRange);

  std::string token = randHex(env.random, kTokenBytes);
  const std::string& code = *drawn;
  // The placeholder name is seen by the whole class, so it carries the
  // company's number, never its invitation code.
  std::string name = p.compName.empty() ? kPlaceholderGroup + std::to_string(game.nextId) : p.compName;
  Company c = newCompany(game.nextId, CompanyMode::kTrio, name, p.motto, game.rules);
  c.inviteCode = code;
  c.registered = true;
  c.members[p.role] = seatMember(p.role, p, token, env.random);
  const FirstPeriod start = admitToPeriodCycle(game, c);
  addLog(c, game,
         strf("%s（%s）创建了小组公司「%s」（1~3人弹性组队，邀请码：%s，队友可随时加入）", roleTitle(p.role),
              p.personName.c_str(), name.c_str(), code.c_str()));
  addAudit(c, game, env.clock, codeOf(p.role), p.personName, "create_trio", "创建小组公司：" + name);
  addFoundedCompany(game, std::move(c), start, strf("「%s」（小组公司）正式注册成立", name.c_str()), env.clock);
  Json extra = Json::object();
  extra["inviteCode"] = code;
  return tokenReply("小组公司已成立，可直接开始经营；邀请码可发给队友随时加入", token, std::move(extra));
}

Outcome joinTrio(Game& game, const Prepared& p, const RegistrationEnv& env) {
  if (p.personName.empty() || p.inviteCode.empty()) return Outcome::refuse("请填写你的姓名和 4 位邀请码");
  const int64_t now = env.clock.unixNanos();
  if (auto refusal = waitRefusal(env.limits.codeWait(env.peer, p.personName, now), kMsgCodeWait)) return *refusal;
  if (!p.pinWellFormed) return Outcome::refuse(kMsgPinShort);
  if (p.role == Role::kNone) return Outcome::refuse(kMsgPickRole);
  Company* company = nullptr;
  for (Company& c : game.companies) {
    if (c.mode == CompanyMode::kTrio && c.inviteCode == p.inviteCode) {
      company = &c;
      break;
    }
  }
  if (!company) {
    env.limits.countWrongCode(env.peer, p.personName, now);
    return Outcome::refuse("找不到该邀请码对应的公司，请核对");
  }
  if (auto seat = company->members.find(p.role); seat != company->members.end())
    return Outcome::refuse(
        strf("该公司的【%s】席位已被 %s 认领", roleTitle(p.role), seat->second.name.c_str()));
  if (p.role == Role::kCEO) {
    bool rename = !p.compName.empty() && isPlaceholderName(company->name);
    if (rename && nameTaken(game, p.compName, company)) return Outcome::refuse("该公司名称已被占用，请换一个");
    if (rename) company->name = p.compName;
    if (!p.motto.empty()) company->motto = p.motto;
  }

  std::string token = randHex(env.random, kTokenBytes);
  company->members[p.role] = seatMember(p.role, p, token, env.random);
  addLog(*company, game, strf("%s（%s）加入了本公司团队", roleTitle(p.role), p.personName.c_str()));
  addAudit(*company, game, env.clock, codeOf(p.role), p.personName, "join_trio", "加入小组公司");
  // The first member of a company that was not registered yet founds it.
  if (!company->registered) {
    company->registered = true;
    if (company->stage == kStageUnregistered &&
        admitToPeriodCycle(game, *company) == FirstPeriod::kNextPeriod)
      announceStartNextPeriod(game, *company, env.clock);
  }
  return tokenReply("加入团队成功", token);
}

// Logs the member of a seat in again when the PIN matches: a new token
// replaces the old one. Wrong PINs count against the seat and the address
// together, so a student who mistypes waits alone; the address as a whole
// waits only after very many (unless the teacher has just reset this seat's
// PIN), and the seat alone after very many from all addresses.
Outcome admitToSeat(const Company& c, Role seat, Member& member, const Prepared& p,
                    const RegistrationEnv& env) {
  const int64_t now = env.clock.unixNanos();
  const char* seatText = codeOf(seat);
  if (env.limits.seatLocked(c.id, seatText, now)) return Outcome::refuse(kMsgSeatLocked);
  if (auto refusal = waitRefusal(env.limits.pinWait(c.id, seatText, env.peer, now), kMsgPinWait)) return *refusal;
  if (member.pin.empty() || !pinMatches(p.pin, member.pin)) {
    env.limits.countWrongPin(c.id, seatText, env.peer, now);
    return Outcome::refuse("4 位登录口令不正确，如忘记请联系老师重置");
  }
  env.limits.loggedIn(c.id, seatText);
  member.token = randHex(env.random, kTokenBytes);
  return tokenReply("身份验证通过，已恢复企业数据", member.token);
}

// The company id of a seat picked from the class list: digits only, in range.
std::optional<int32_t> companyIdOf(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  int64_t id = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    id = id * 10 + (ch - '0');
  }
  if (id <= 0 || id > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(id);
}

// Back in by the seat picked from the class list (company and role) and the PIN.
Outcome reloginToSeat(Game& game, const Prepared& p, const RegistrationEnv& env) {
  const std::optional<int32_t> id = companyIdOf(trimUnicodeSpace(p.compId));
  if (!id || p.role == Role::kNone || !p.pinWellFormed) return Outcome::refuse(kMsgPickSeat);
  Company* c = game.findCompany(*id);
  if (!c) return Outcome::refuse(kMsgNoSuchSeat);
  auto seat = c->members.find(p.role);
  if (seat == c->members.end()) return Outcome::refuse(kMsgNoSuchSeat);
  return admitToSeat(*c, seat->first, seat->second, p, env);
}

Outcome relogin(Game& game, const Prepared& p, const RegistrationEnv& env) {
  if (!p.compId.empty()) return reloginToSeat(game, p, env);
  if (p.compName.empty() || p.personName.empty() || !p.pinWellFormed)
    return Outcome::refuse("请填写公司名称、本人姓名和 4 位数字口令");
  for (Company& c : game.companies) {
    if (c.name != p.compName) continue;
    for (auto& [seat, member] : c.members)
      if (member.name == p.personName) return admitToSeat(c, seat, member, p, env);
  }
  return Outcome::refuse("未找到匹配的公司与姓名，请核对后重试");
}

struct RegistrationAction {
  std::string_view name;
  // The form of company the action founds, or kNone. A founding first waits
  // out the sender's founding limit and needs the class's group mode to
  // allow its form; a successful one counts against the limit.
  CompanyMode founds;
  Outcome (*run)(Game&, const Prepared&, const RegistrationEnv&);
};

constexpr RegistrationAction kRegistrationActions[] = {
    {"create_solo", CompanyMode::kSolo, createSolo},
    {"create_trio", CompanyMode::kTrio, createTrio},
    {"join_trio", CompanyMode::kNone, joinTrio},
    {"relogin", CompanyMode::kNone, relogin},
};

const RegistrationAction* findRegistrationAction(std::string_view name) {
  for (const RegistrationAction& action : kRegistrationActions)
    if (action.name == name) return &action;
  return nullptr;
}

}  // namespace

Outcome registerStudent(Game& game, const RegisterRequest& request, const RegistrationEnv& env) {
  const RegistrationAction* action = findRegistrationAction(request.action);
  if (!action) return Outcome::refuse(kMsgUnknownAction);
  const bool founding = action->founds != CompanyMode::kNone;
  if (founding) {
    if (auto refusal = foundingWaitRefusal(env)) return *refusal;
    if (auto refusal = formRefusal(game.groupMode, action->founds)) return *refusal;
  }
  Outcome out = action->run(game, prepare(game, request, env.defaultPin), env);
  if (out.ok && founding) countFounding(env);
  return out;
}

Json reloginSeats(const Game& game) {
  Json list = Json::array();
  for (const Company& c : game.companies) {
    Json seats = Json::array();
    for (Role role : kRoles) {
      // A one-person company has the one seat of its legal representative.
      if (c.mode == CompanyMode::kSolo && role != Role::kCEO) continue;
      if (c.members.count(role)) seats.push_back(codeOf(role));
    }
    if (seats.empty()) continue;
    Json entry = Json::object();
    entry["id"] = c.id;
    entry["name"] = c.name;
    entry["seats"] = std::move(seats);
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace qintara
