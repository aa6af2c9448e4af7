// Founding, joining and re-login, run directly against a game.
#include <gtest/gtest.h>

#include <algorithm>

#include "accounting/fifo.h"
#include "engine/period.h"
#include "platform/pin_hash.h"
#include "student_world.h"
#include "game/records_json.h"

namespace qintara::testing {
namespace {

Json solo(const std::string& person, const std::string& company, const std::string& pin = "") {
  return {{"action", "create_solo"}, {"personName", person}, {"compName", company}, {"pin", pin}};
}

Json trio(const std::string& person, const std::string& role, const std::string& company = "") {
  return {{"action", "create_trio"}, {"personName", person}, {"role", role}, {"compName", company}};
}

Json join(const std::string& person, const std::string& role, const std::string& code,
          const std::string& company = "") {
  return {{"action", "join_trio"}, {"personName", person}, {"role", role}, {"inviteCode", code},
          {"compName", company}};
}

Json relogin(const std::string& company, const std::string& person, const std::string& pin = "") {
  return {{"action", "relogin"}, {"compName", company}, {"personName", person}, {"pin", pin}};
}

TEST(Registration, PinFormsAndTheDefaultPin) {
  StudentWorld w;
  for (const char* bad : {"123", "12345", "12a4", "１２３４"}) {
    auto out = w.registerWith(solo("张三", std::string("公司") + bad, bad));
    EXPECT_FALSE(out.ok) << bad;
    EXPECT_EQ(out.msg, "请设置 4 位数字重登口令（方便换电脑登录）") << bad;
  }
  EXPECT_TRUE(w.game.companies.empty());
  auto spaced = w.registerWith(solo("张三", "甲公司", " 1234 "));
  ASSERT_TRUE(spaced.ok) << spaced.msg;
  auto empty = w.registerWith(solo("李四", "乙公司", ""));
  ASSERT_TRUE(empty.ok) << empty.msg;
  const Member& a = w.company(0).members.at(Role::kCEO);
  const Member& b = w.company(1).members.at(Role::kCEO);
  EXPECT_TRUE(verifyPin("1234", a.pin));
  EXPECT_TRUE(verifyPin("5068", b.pin));
  EXPECT_FALSE(isPlainPin(b.pin));  // never stored in the clear
  EXPECT_EQ(spaced.extra["token"].get<std::string>().size(), 24u);

  // Re-login with an empty PIN uses the default PIN.
  auto again = w.registerWith(relogin("乙公司", "李四"));
  EXPECT_TRUE(again.ok) << again.msg;
  EXPECT_EQ(again.msg, "身份验证通过，已恢复企业数据");
  auto wrong = w.registerWith(relogin("甲公司", "张三"));
  EXPECT_EQ(wrong.msg, "4 位登录口令不正确，如忘记请联系老师重置");
}

TEST(Registration, SoloFoundingBooksLogAuditNewsAndStage) {
  StudentWorld w;
  w.game.year = 0;
  w.game.half = 0;
  auto early = w.registerWith(solo("张三", "早鸟公司"));
  ASSERT_TRUE(early.ok);
  EXPECT_EQ(early.msg, "公司注册成功");
  const Company& e = w.company(0);
  EXPECT_EQ(e.id, 1);
  EXPECT_EQ(w.game.nextId, 2);
  EXPECT_TRUE(e.registered);
  EXPECT_EQ(e.stage, 0);
  EXPECT_TRUE(e.snapshots.empty());
  EXPECT_EQ(e.mode, CompanyMode::kSolo);
  ASSERT_EQ(e.log.size(), 1u);
  EXPECT_EQ(e.log[0], "[筹备期] 一人有限责任公司「早鸟公司」工商注册成立！实收资本 115万（现金 100万 + 初始产线）");
  ASSERT_EQ(e.audit.size(), 1u);
  EXPECT_EQ(e.audit[0].role, "CEO");
  EXPECT_EQ(e.audit[0].actor, "张三");
  EXPECT_EQ(e.audit[0].action, "register");
  EXPECT_EQ(e.audit[0].detail, "注册一人公司：早鸟公司");
  ASSERT_EQ(w.game.news.size(), 1u);
  EXPECT_NE(w.game.news[0].find(" 「早鸟公司」（一人公司）正式注册成立"), std::string::npos);

  // After the class has started a company enters stage 1 at once; its
  // stage 1 snapshot is taken before the founding log line and audit entry.
  w.game.year = 1;
  w.game.half = 1;
  ASSERT_TRUE(w.registerWith(solo("李四", "迟到公司")).ok);
  const Company& late = w.company(1);
  EXPECT_EQ(late.stage, 1);
  ASSERT_TRUE(late.snapshots.contains(1));
  const CompanyRecord& snap = *late.snapshots.find(1);
  EXPECT_EQ(snap.stage, 1);
  EXPECT_TRUE(snap.log.empty());
  EXPECT_TRUE(snap.audit.empty());
  EXPECT_EQ(late.log.size(), 1u);
}

// Once the period's market has opened, a new company (founded, or registered
// by its first member) waits at stage 5 and starts at the next advance: it is
// in no draft, bid or settlement of the period it arrived in.
TEST(Registration, ACompanyFoundedOnceTheMarketIsOpenStartsNextPeriod) {
  for (const char* phase : {"draft", "bidding", "closed"}) {
    SCOPED_TRACE(phase);
    StudentWorld w;
    w.game.groupMode = GroupMode::kMixed;
    w.game.marketPhase = enumOf<MarketPhase>(phase);
    ASSERT_TRUE(w.registerWith(solo("张三", "迟到公司")).ok);
    auto founded = w.registerWith(trio("李四", "CFO", "迟到小组"));
    ASSERT_TRUE(founded.ok);
    Company& pending = w.addCompany("未注册小组", 0, {"CMO"}, "trio");
    pending.registered = false;
    pending.inviteCode = "4321";
    ASSERT_TRUE(w.registerWith(join("王五", "CEO", "4321")).ok);

    for (size_t i = 0; i < 3; ++i) {
      const Company& c = w.company(i);
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.stage, 5);
      EXPECT_TRUE(c.snapshots.empty()) << "no stage of this period to roll back into";
      EXPECT_EQ(c.log.back(), "[第1年] 本期市场已开盘，本公司将从下一期开始参与经营，请等待老师开启下一期");
      const std::string news = "「" + c.name + "」于本期市场开盘后成立，将从下一期开始参与经营";
      EXPECT_EQ(std::count_if(w.game.news.begin(), w.game.news.end(),
                              [&](const std::string& line) { return line.find(news) != std::string::npos; }),
                1);
    }
    EXPECT_NE(w.game.news[0].find("「迟到公司」（一人公司）正式注册成立"), std::string::npos) << "founding news first";

    // Nothing of this period can be booked: not the stage actions, not a bid.
    Company& c = w.company(0);
    c.members.at(Role::kCEO).token = "迟到公司-CEO";
    EXPECT_EQ(w.act("迟到公司-CEO", {{"action", "invest_rd"}, {"strParam", "P2"}}).outcome.msg, "当前不在第 2 阶段");
    if (std::string(phase) == "bidding") {
      addLayer(c.goods[Product::kP1], 2, 3);
      auto bid = w.act("迟到公司-CEO", {{"action", "submit_bids"}, {"qtyP1", 2}, {"priceP1", 6}});
      EXPECT_EQ(bid.outcome.msg, "本公司未参加本期市场，请等待老师开启下一期");
      EXPECT_TRUE(c.bids.empty());
    }

    startNextPeriod(w.game, w.clock);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(w.company(i).stage, 1) << w.company(i).name;
  }
}

TEST(Registration, NamesAreCleanedAndUniqueAfterCleaning) {
  StudentWorld w;
  auto out = w.registerWith(solo("  \"王<五>\" ", "一二三四五六七八九十一二三四五六七八九十"));
  ASSERT_TRUE(out.ok) << out.msg;
  EXPECT_EQ(w.company(0).name, "一二三四五六七八九十一二三四");
  EXPECT_EQ(w.company(0).members.at(Role::kCEO).name, "王五");
  auto dup = w.registerWith(solo("赵六", "一二三四五六七八九十一二三四<x>"));
  EXPECT_EQ(dup.msg, "该公司名称已被注册，请换一个");
  auto missing = w.registerWith(solo("赵六", "   "));
  EXPECT_EQ(missing.msg, "请填写法定代表人姓名和企业字号名称");
}

TEST(Registration, GroupModesDecideWhichFormsMayBeFounded) {
  struct Case {
    const char* mode;
    bool soloOk, trioOk;
  } cases[] = {{"trio", false, true}, {"solo", true, false}, {"mixed", true, true}};
  for (const Case& c : cases) {
    StudentWorld w;
    w.game.groupMode = enumOf<GroupMode>(c.mode);
    auto s = w.registerWith(solo("张三", "独资公司"));
    auto t = w.registerWith(trio("李四", "CEO", "合伙公司"));
    EXPECT_EQ(s.ok, c.soloOk) << c.mode << s.msg;
    EXPECT_EQ(t.ok, c.trioOk) << c.mode << t.msg;
    if (!c.soloOk) {
      EXPECT_EQ(s.msg, "老师当前设置为仅限【三人有限责任公司】模式");
    }
    if (!c.trioOk) {
      EXPECT_EQ(t.msg, "老师当前设置为仅限【一人有限责任公司】模式");
    }
    if (!c.trioOk) {
      // A group company the teacher made earlier can still be joined.
      w.game.groupMode = GroupMode::kMixed;
      ASSERT_TRUE(w.registerWith(trio("李四", "CEO", "合伙公司")).ok);
      w.game.groupMode = enumOf<GroupMode>(c.mode);
    }
    const std::string code = w.game.companies.back().inviteCode;
    auto j = w.registerWith(join("赵六", "CMO", code));
    EXPECT_TRUE(j.ok) << c.mode << j.msg;
    EXPECT_EQ(j.msg, "加入团队成功");
  }
}

TEST(Registration, PlaceholderGroupIsRenamedOnlyByAJoiningCeoWithAFreeName) {
  StudentWorld w;
  w.game.groupMode = GroupMode::kMixed;
  ASSERT_TRUE(w.registerWith(solo("甲", "已有公司")).ok);
  auto founded = w.registerWith(trio("钱七", "CFO"));
  ASSERT_TRUE(founded.ok) << founded.msg;
  EXPECT_EQ(founded.msg, "小组公司已成立，可直接开始经营；邀请码可发给队友随时加入");
  const std::string code = founded.extra["inviteCode"];
  ASSERT_EQ(code.size(), 4u);
  // The placeholder name shows the company's number, not its code.
  EXPECT_EQ(w.company(1).name, "小组企业#2");
  EXPECT_EQ(w.company(1).log.back(), "[第1年] 董事兼财务总监（钱七）创建了小组公司「小组企业#2」（1~3人弹性组队，邀请码：" +
                                         code + "，队友可随时加入）");
  EXPECT_EQ(w.game.news.back().find(code), std::string::npos) << w.game.news.back();

  auto taken = w.registerWith(join("孙八", "CEO", code, "已有公司"));
  EXPECT_EQ(taken.msg, "该公司名称已被占用，请换一个");
  EXPECT_EQ(w.company(1).members.count(Role::kCEO), 0u);

  Json withMotto = join("孙八", "CEO", " " + code + " ", "新名字");
  withMotto["motto"] = "诚信经营";
  auto renamed = w.registerWith(withMotto);
  ASSERT_TRUE(renamed.ok) << renamed.msg;
  EXPECT_EQ(w.company(1).name, "新名字");
  EXPECT_EQ(w.company(1).motto, "诚信经营");
  EXPECT_EQ(w.company(1).audit.back().action, "join_trio");
  EXPECT_EQ(w.company(1).log.back(), "[第1年] 董事兼总经理（孙八）加入了本公司团队");

  // A CEO founding with a name keeps it; a CEO seat is then taken.
  auto named = w.registerWith(trio("周九", "CMO", "正式名称"));
  ASSERT_TRUE(named.ok);
  const std::string code2 = named.extra["inviteCode"];
  ASSERT_TRUE(w.registerWith(join("吴十", "CEO", code2, "改个名")).ok);
  EXPECT_EQ(w.company(2).name, "正式名称");
  auto second = w.registerWith(join("郑一", "CEO", code2));
  EXPECT_EQ(second.msg, "该公司的【董事兼总经理】席位已被 吴十 认领");
}

TEST(Registration, JoinRefusals) {
  StudentWorld w;
  w.game.groupMode = GroupMode::kMixed;
  ASSERT_TRUE(w.registerWith(solo("甲", "独资")).ok);
  w.company(0).inviteCode = "4321";  // a solo company's code never matches
  auto founded = w.registerWith(trio("乙", "CEO", "合伙"));
  const std::string code = founded.extra["inviteCode"];
  std::string other = code == "9999" ? "1000" : std::to_string(std::stoi(code) + 1);
  struct Case {
    Json body;
    const char* msg;
  } cases[] = {
      {join("", "CFO", code), "请填写你的姓名和 4 位邀请码"},
      {join("丙", "CFO", ""), "请填写你的姓名和 4 位邀请码"},
      {join("丙", "cfo", code), "请选择你要担任的董事职位"},
      {join("丙", "CFO", "4321"), "找不到该邀请码对应的公司，请核对"},
      {join("丙", "CFO", other), "找不到该邀请码对应的公司，请核对"},
  };
  for (auto& c : cases) EXPECT_EQ(w.registerWith(c.body).msg, c.msg) << c.body.dump();
  Json badPin = join("丙", "CFO", code);
  badPin["pin"] = "12";
  EXPECT_EQ(w.registerWith(badPin).msg, "请设置 4 位数字重登口令");
  EXPECT_EQ(w.registerWith(trio("丙", "CEO")).msg, "董事兼总经理需同时填写公司名称");
  EXPECT_EQ(w.registerWith(trio("", "CEO", "x")).msg, "请填写你的姓名");
  EXPECT_EQ(w.registerWith({{"action", "register"}}).msg, "未知注册指令");
  EXPECT_EQ(w.game.companies.size(), 2u);
}

TEST(Registration, RosterFillsAMissingStudentNumber) {
  StudentWorld w;
  w.game.roster = {{"", "张三", "", "", ""}, {"2024001", "张三", "", "", ""}, {"2024002", "李四", "", "", ""}};
  ASSERT_TRUE(w.registerWith(solo("张三", "甲")).ok);
  EXPECT_EQ(w.company(0).members.at(Role::kCEO).studentId, "2024001");
  Json own = solo("李四", "乙");
  own["studentId"] = "S9";
  ASSERT_TRUE(w.registerWith(own).ok);
  EXPECT_EQ(w.company(1).members.at(Role::kCEO).studentId, "S9");
}

TEST(Registration, ReloginReplacesTheTokenAndSearchesPastNamesakes) {
  StudentWorld w;
  w.game.groupMode = GroupMode::kMixed;
  // Two group companies of the same name, founded by non-CEO seats.
  ASSERT_TRUE(w.registerWith(trio("甲", "CFO", "同名")).ok);
  auto b = w.registerWith(trio("乙", "CMO", "同名"));
  ASSERT_TRUE(b.ok);
  const std::string oldToken = b.extra["token"];
  auto again = w.registerWith(relogin("同名", "乙"));
  ASSERT_TRUE(again.ok) << again.msg;
  const std::string newToken = again.extra["token"];
  EXPECT_NE(newToken, oldToken);
  EXPECT_FALSE(findSeatByToken(w.game, oldToken).has_value());
  auto seat = findSeatByToken(w.game, newToken);
  ASSERT_TRUE(seat.has_value());
  EXPECT_EQ(seat->company->id, 2);
  EXPECT_EQ(w.registerWith(relogin("同名", "丙")).msg, "未找到匹配的公司与姓名，请核对后重试");
  EXPECT_EQ(w.registerWith(relogin("同名", "乙", "12")).msg, "请填写公司名称、本人姓名和 4 位数字口令");
  // Re-login writes no journal.
  EXPECT_EQ(w.company(1).audit.size(), 1u);
  EXPECT_EQ(w.company(1).log.size(), 1u);
}

TEST(Registration, PlainStoredPinAndMemberWithoutPin) {
  StudentWorld w;
  Company& c = w.addCompany("老档案");
  c.members[Role::kCEO].name = "张三";
  c.members[Role::kCEO].pin = "2468";
  Company& ai = w.addCompany("电脑对手");
  ai.members[Role::kCEO].name = "AI";
  EXPECT_TRUE(w.registerWith(relogin("老档案", "张三", "2468")).ok);
  EXPECT_FALSE(w.registerWith(relogin("老档案", "张三", "2469")).ok);
  EXPECT_EQ(w.registerWith(relogin("电脑对手", "AI")).msg, "4 位登录口令不正确，如忘记请联系老师重置");
}

Json reloginSeat(const Json& compId, const std::string& role, const std::string& pin) {
  return {{"action", "relogin"}, {"compId", compId}, {"role", role}, {"pin", pin}};
}

// The class list a student picks from after a restart holds company names and
// the seats taken, nothing secret; the seat and the PIN log the member in.
TEST(Registration, ReloginBySeatPickedFromTheClassList) {
  StudentWorld w;
  w.game.groupMode = GroupMode::kMixed;
  ASSERT_TRUE(w.registerWith(solo("张三", "甲公司", "1357")).ok);
  auto founded = w.registerWith(trio("李四", "CFO", "乙小组"));
  ASSERT_TRUE(founded.ok);
  ASSERT_TRUE(w.registerWith(join("王五", "CMO", founded.extra["inviteCode"])).ok);
  w.addCompany("电脑对手").members.clear();  // an AI company has no seat to log into
  w.company(0).members[Role::kCEO].studentId = "2601001";

  const Json list = reloginSeats(w.game);
  EXPECT_EQ(list, Json::parse(R"([{"id":1,"name":"甲公司","seats":["CEO"]},
                                  {"id":2,"name":"乙小组","seats":["CFO","CMO"]}])"));
  const std::string text = list.dump();
  for (const char* secret : {"张三", "2601001", "pbkdf2", "token"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;

  const std::string before = w.company(1).members.at(Role::kCMO).token;
  auto back = w.registerWith(reloginSeat("2", "CMO", "5068"));
  ASSERT_TRUE(back.ok) << back.msg;
  EXPECT_EQ(back.msg, "身份验证通过，已恢复企业数据");
  EXPECT_NE(back.extra["token"], before);
  EXPECT_EQ(findSeatByToken(w.game, back.extra["token"].get<std::string>())->company->id, 2);
  EXPECT_TRUE(w.registerWith(reloginSeat(1, "CEO", " 1357 ")).ok) << "a number, and spaces around the PIN";

  struct Case {
    Json compId;
    const char* role;
    const char* pin;
    const char* msg;
  } refused[] = {
      {"1", "CEO", "1358", "4 位登录口令不正确，如忘记请联系老师重置"},
      {"2", "CEO", "5068", "未找到该席位，请刷新名单后重新选择"},
      {"9", "CEO", "5068", "未找到该席位，请刷新名单后重新选择"},
      {"2", "boss", "5068", "请在名单中选择本公司和自己的席位，并填写 4 位数字口令"},
      {"1", "CEO", "13", "请在名单中选择本公司和自己的席位，并填写 4 位数字口令"},
      {"x1", "CEO", "1357", "请在名单中选择本公司和自己的席位，并填写 4 位数字口令"},
      {"99999999999", "CEO", "1357", "请在名单中选择本公司和自己的席位，并填写 4 位数字口令"},
  };
  for (const Case& c : refused) EXPECT_EQ(w.registerWith(reloginSeat(c.compId, c.role, c.pin)).msg, c.msg) << c.compId << c.role;
}

constexpr const char* kGuesser = "192.0.2.66";
constexpr const char* kClassmate = "192.0.2.67";
constexpr const char* kWrongPin = "4 位登录口令不正确，如忘记请联系老师重置";
constexpr const char* kWrongCode = "找不到该邀请码对应的公司，请核对";

// A wrong PIN for a picked seat counts like one typed with the names: that
// seat waits at the guessing address, whichever way it names the seat.
TEST(RegistrationLimits, WrongPinsForAPickedSeatCountAsGuesses) {
  StudentWorld w;
  ASSERT_TRUE(w.registerWith(solo("张三", "甲公司", "1357"), kClassmate).ok);
  for (int i = 0; i < 10; ++i) w.registerWith(reloginSeat("1", "CEO", "0000"), kGuesser);
  EXPECT_EQ(w.registerWith(reloginSeat("1", "CEO", "1357"), kGuesser).msg, "口令输错次数过多，请 5 分钟后再试，或请老师重置口令");
  EXPECT_EQ(w.registerWith(relogin("甲公司", "张三", "1357"), kGuesser).msg, "口令输错次数过多，请 5 分钟后再试，或请老师重置口令");
  EXPECT_TRUE(w.registerWith(reloginSeat("1", "CEO", "1357"), kClassmate).ok);
}

// A room behind one address: wrong PINs for a seat make that seat wait there,
// and nobody else, neither a classmate behind the same address nor the
// seat's student at another computer.
TEST(RegistrationLimits, WrongPinsMakeTheSeatWaitAtThatAddressOnly) {
  StudentWorld w;
  ASSERT_TRUE(w.registerWith(solo("张三", "甲公司", "1357"), kClassmate).ok);
  ASSERT_TRUE(w.registerWith(solo("李四", "乙公司", "2468"), kClassmate).ok);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(w.registerWith(relogin("甲公司", "张三", "0000"), kGuesser).msg, kWrongPin);
  // That seat waits at that address, even with the right PIN ...
  EXPECT_EQ(w.registerWith(relogin("甲公司", "张三", "1357"), kGuesser).msg,
            "口令输错次数过多，请 5 分钟后再试，或请老师重置口令");
  // ... while a classmate behind the same address, and the student at
  // another computer, get in at once.
  EXPECT_TRUE(w.registerWith(relogin("乙公司", "李四", "2468"), kGuesser).ok);
  EXPECT_TRUE(w.registerWith(relogin("甲公司", "张三", "1357"), kClassmate).ok);
  w.clock.advanceSeconds(4 * 60);
  EXPECT_EQ(w.registerWith(relogin("甲公司", "张三", "0000"), kGuesser).msg,
            "口令输错次数过多，请 1 分钟后再试，或请老师重置口令");
  w.clock.advanceSeconds(60);
  EXPECT_TRUE(w.registerWith(relogin("甲公司", "张三", "1357"), kGuesser).ok);
}

// Wrong invitation codes count against the name typed at the address: one
// student's typos never stop a classmate who has the right code.
TEST(RegistrationLimits, WrongInvitationCodesMakeTheTypingNameWaitAtThatAddressOnly) {
  StudentWorld w;
  w.game.groupMode = GroupMode::kTrio;
  auto founded = w.registerWith(trio("乙", "CEO", "合伙"));
  const std::string code = founded.extra["inviteCode"];
  int wrong = 0;
  for (int guess = 1000; wrong < 10; ++guess) {
    if (std::to_string(guess) == code) continue;
    EXPECT_EQ(w.registerWith(join("丙", "CFO", std::to_string(guess)), kGuesser).msg, kWrongCode);
    ++wrong;
  }
  EXPECT_EQ(w.registerWith(join("丙", "CFO", code), kGuesser).msg, "邀请码输错次数过多，请 5 分钟后再试");
  EXPECT_EQ(w.company(0).members.size(), 1u);
  EXPECT_TRUE(w.registerWith(join("丁", "CMO", code), kGuesser).ok);
}

// One browser that varies the names and seats it tries is still held off:
// the address as a whole waits after a hundred wrong codes or PINs, except
// for a seat whose PIN the teacher has just reset.
TEST(RegistrationLimits, AFloodOfGuessesFromOneAddressMakesTheAddressWait) {
  StudentWorld w;
  w.game.groupMode = GroupMode::kMixed;
  auto founded = w.registerWith(trio("乙", "CEO", "合伙"), kClassmate);
  const std::string code = founded.extra["inviteCode"];
  ASSERT_TRUE(w.registerWith(solo("张三", "甲公司", "1357"), kClassmate).ok);
  for (int i = 0; i < 100; ++i) {
    const std::string guess = std::to_string(1000 + i) == code ? "9999" : std::to_string(1000 + i);
    EXPECT_EQ(w.registerWith(join("某" + std::to_string(i), "CFO", guess), kGuesser).msg, kWrongCode) << i;
    Company& c = w.addCompany("假" + std::to_string(i));
    c.members[Role::kCEO].pin = "2468";
    EXPECT_EQ(w.registerWith(relogin(c.name, c.members[Role::kCEO].name, "0000"), kGuesser).msg, kWrongPin) << i;
  }
  EXPECT_EQ(w.registerWith(join("新名字", "CFO", code), kGuesser).msg, "邀请码输错次数过多，请 10 分钟后再试");
  EXPECT_EQ(w.registerWith(relogin("甲公司", "张三", "1357"), kGuesser).msg,
            "口令输错次数过多，请 10 分钟后再试，或请老师重置口令");
  // Another address is not affected.
  EXPECT_TRUE(w.registerWith(join("丁", "CMO", code), kClassmate).ok);
  // After the teacher's reset the seat's student gets in from that address.
  w.limits->liftSeat(w.company(1).id, "CEO");
  EXPECT_TRUE(w.registerWith(relogin("甲公司", "张三", "1357"), kGuesser).ok);
}

TEST(RegistrationLimits, FoundingIsABucketPerAddressThatALabEmptiesNot) {
  StudentWorld w;
  w.game.groupMode = GroupMode::kMixed;
  // A lab of sixty, and a second one, found at once from one address (a
  // request every 200 ms here, so a few more tokens come back meanwhile);
  // then the bucket is empty.
  int founded = 0;
  Outcome refused;
  while (founded < 200) {
    refused = w.registerWith(solo("甲", "公司" + std::to_string(founded)), kGuesser);
    if (!refused.ok) break;
    ++founded;
  }
  EXPECT_GE(founded, 120);
  EXPECT_LT(founded, 160);
  EXPECT_EQ(refused.msg, "本机注册企业过于频繁，请 1 秒后再试");
  EXPECT_TRUE(w.registerWith(solo("乙", "邻座公司"), kClassmate).ok);
  EXPECT_TRUE(w.registerWith(solo("师", "示范公司")).ok);  // the teacher machine is not limited
  w.clock.advanceSeconds(1);
  EXPECT_TRUE(w.registerWith(solo("甲", "又一家"), kGuesser).ok);

  while (w.game.companies.size() < kMaxCompaniesPerClass) w.addCompany("满" + std::to_string(w.game.companies.size()));
  const Game before = w.game;
  for (const Json& body : {solo("丙", "新公司"), trio("丙", "CEO", "新小组")}) {
    auto full = w.registerWith(body);
    EXPECT_EQ(full.msg, "本班注册企业数已达上限") << body.dump();
  }
  EXPECT_EQ(toJSONText(Json(w.game)), toJSONText(Json(before)));
}

TEST(RegistrationLimits, AllInvitationCodesTakenIsRefusedWithoutChange) {
  StudentWorld w;
  w.game.groupMode = GroupMode::kTrio;
  for (int code = 1000; code <= 9999; ++code) {
    Company& c = w.addCompany("组" + std::to_string(code), 1, {"CEO"}, "trio");
    c.inviteCode = std::to_string(code);
  }
  const Game before = w.game;
  auto refused = w.registerWith(trio("戊", "CFO"));
  EXPECT_EQ(refused.msg, "本班小组邀请码已用尽，请联系老师");
  EXPECT_EQ(toJSONText(Json(w.game)), toJSONText(Json(before)));
}

TEST(RegistrationLimits, ManyAddressesGuessingOneSeatStopAtItsBackstopUntilThePinIsReset) {
  StudentWorld w;
  ASSERT_TRUE(w.registerWith(solo("张三", "甲公司", "1357")).ok);
  for (int address = 1; address <= 10; ++address)
    for (int i = 0; i < 10; ++i) w.registerWith(relogin("甲公司", "张三", "0000"), "198.51.100." + std::to_string(address));
  const char* locked = "该席位口令输错次数过多，已暂停重登，请联系老师重置口令";
  EXPECT_EQ(w.registerWith(relogin("甲公司", "张三", "1357"), kClassmate).msg, locked);
  // The teacher's PIN reset lifts the seat's lock and the guessers' waits on it.
  w.limits->liftSeat(w.company(0).id, "CEO");
  EXPECT_TRUE(w.registerWith(relogin("甲公司", "张三", "1357"), kClassmate).ok);
  EXPECT_TRUE(w.registerWith(relogin("甲公司", "张三", "1357"), "198.51.100.10").ok);
}

}  // namespace
}  // namespace qintara::testing
