// Stage 3 advertising, the contract draft and the free bidding.
#include <gtest/gtest.h>

#include "engine/draft.h"
#include "student_world.h"

namespace qintara::testing {
namespace {

// The defaults give a contract paid in cash on delivery (0 receivable periods), with no market and
// no certificate requirement.
Contract contractOf(int id, const char* product, int qty, int price, int arPeriods = 0, const char* market = "",
                    const char* needIso = "") {
  Contract k;
  k.id = id;
  k.product = product;
  k.qty = qty;
  k.price = price;
  k.arPeriods = arPeriods;
  k.market = market;
  k.needIso = needIso;
  return k;
}

// Two companies at stage 3 in a running draft, "甲" first.
struct DraftWorld : StudentWorld {
  // draftOrder holds company ids 1 then 2, and draftIdx 0 makes 甲 (id 1) the first to pick.
  explicit DraftWorld(const char* preset = "simple") : StudentWorld(preset) {
    addCompany("甲", 3);
    addCompany("乙", 3);
    game.marketPhase = MarketPhase::kDraft;
    game.draftOrder = {1, 2};
    game.draftIdx = 0;
    game.rules.draftTimeoutSec = 0;
  }
};

// The advertising budget must be in 0..500 inclusive and no more than cash on hand; 0 is a valid
// budget and still locks.
TEST(Advertising, LockOncePerPeriodWithinRangeAndCash) {
  StudentWorld w;
  w.addCompany("甲", 3);
  Company& c = w.company(0);
  for (int bad : {-1, 501})
    EXPECT_EQ(w.act("甲-CEO", {{"action", "lock_ad"}, {"n", bad}}).outcome.msg, "广告费需在 0～500 万之间");
  c.cash = 10;
  EXPECT_EQ(w.act("甲-CEO", {{"action", "lock_ad"}, {"n", 11}}).outcome.msg, "现金不足！当前仅有 10万");
  auto r = w.act("甲-CEO", {{"action", "lock_ad"}, {"n", 0}});
  ASSERT_TRUE(r.outcome.ok);
  EXPECT_EQ(r.outcome.msg, "广告费 0万已锁定");
  EXPECT_TRUE(c.adLocked);
  EXPECT_EQ(c.adAt, w.clock.unixNanos());
  EXPECT_EQ(c.log.back(), "[第1年] 投入广告营销费 0万，已锁定顺位资格");
  EXPECT_EQ(c.audit.back().detail, "0万");
  // Only one lock is allowed per period, even for a different amount.
  EXPECT_EQ(w.act("甲-CEO", {{"action", "lock_ad"}, {"n", 5}}).outcome.msg, "本期广告费已锁定");

  StudentWorld v;
  v.addCompany("乙", 3);
  Company& d = v.company(0);
  d.ledger.adSpend = 99;
  ASSERT_TRUE(v.act("乙-CEO", {{"action", "lock_ad"}, {"n", 7}}).outcome.ok);
  EXPECT_EQ(d.adSpend, 7);
  // Cash drops by 7, from 100 to 93, and opCashOut records the same 7.
  EXPECT_EQ(d.ledger.adSpend, 7);  // assigned: one budget per period
  EXPECT_EQ(d.ledger.opCashOut, 7);
  EXPECT_EQ(d.cash, 93);
}

// The sale draws goods FIFO from layers 2@6 and 5@7: three pieces cost 2×6 + 1×7 = 19, leaving
// 4@7. Revenue is 3×10 = 30. With 2 receivable periods the 30 goes into arItems and cash stays
// unchanged.
TEST(Draft, PickBooksTheSaleAtFifoCostAndPassesTheTurn) {
  DraftWorld w;
  Company& a = w.company(0);
  a.goods[Product::kP2] = {{2, 6}, {5, 7}};
  a.research[Research::kP2].done = 5;
  w.game.contracts = {contractOf(11, "P2", 3, 10, 2), contractOf(12, "P1", 1, 5)};
  EXPECT_EQ(w.act("乙-CEO", {{"action", "pick_contract"}, {"n", 11}}).outcome.msg, "还没轮到你们公司挑单");
  EXPECT_EQ(w.act("乙-CEO", {{"action", "skip_draft"}}).outcome.msg, "还没轮到你们公司");
  EXPECT_EQ(w.act("甲-CEO", {{"action", "pick_contract"}, {"n", 99}}).outcome.msg, "该合同已被抢走或不存在");
  // A failed pick leaves the turn where it was.
  EXPECT_EQ(w.game.draftIdx, 0);

  const int cash = a.cash;
  auto r = w.act("甲-CEO", {{"action", "pick_contract"}, {"n", 11}});
  ASSERT_TRUE(r.outcome.ok) << r.outcome.msg;
  EXPECT_EQ(r.outcome.msg, "挑单成交成功");
  EXPECT_EQ(a.ledger.revenue, 30);
  EXPECT_EQ(a.ledger.cogs, 19);
  EXPECT_EQ(a.cash, cash);
  ASSERT_EQ(a.arItems.size(), 1u);
  EXPECT_EQ(a.arItems[0].amount, 30);
  EXPECT_EQ(a.arItems[0].periodsRem, 2);
  EXPECT_EQ(a.goods[Product::kP2].size(), 1u);
  EXPECT_EQ(a.goods[Product::kP2][0].qty, 4);
  // takenBy stores the company id, and takenStr stores its name.
  EXPECT_EQ(w.game.contracts[0].takenBy, 1);
  EXPECT_EQ(w.game.contracts[0].takenStr, "甲");
  EXPECT_EQ(w.game.marketLog.back(), "[挑单] 甲 抢下 #11合同（P2 3件 @10万 = 30万，2期账期）");
  EXPECT_EQ(a.log.back(), "[第1年] 挑单成功：交付 P2 3件，收入 30万（结转历史成本 19万，2期账期）");
  EXPECT_EQ(a.audit.back().detail, "#11 P2 3件");
  EXPECT_EQ(w.game.draftIdx, 1);  // 乙's turn now

  // The taken contract is gone for the next company; a pass ends the draft.
  EXPECT_EQ(w.act("乙-CEO", {{"action", "pick_contract"}, {"n", 11}}).outcome.msg, "该合同已被抢走或不存在");
  // A pass by the last company in draftOrder ends the draft and moves the market to bidding.
  auto skip = w.act("乙-CEO", {{"action", "skip_draft"}});
  EXPECT_EQ(skip.outcome.msg, "已跳过本轮挑单");
  EXPECT_EQ(w.company(1).log.back(), "[第1年] 放弃本轮定向挑单");
  EXPECT_EQ(w.company(1).audit.back().detail, "放弃挑单");
  EXPECT_EQ(w.game.marketPhase, MarketPhase::kBidding);
  EXPECT_NE(std::find(w.game.marketLog.begin(), w.game.marketLog.end(), "[挑单] 乙 放弃本轮挑单"),
            w.game.marketLog.end());
  EXPECT_EQ(w.act("甲-CEO", {{"action", "skip_draft"}}).outcome.msg, "当前不是【轮流挑单】阶段");
}

// Each contract below fails one check, in this order: stock, unopened market, then missing
// certificate. The failures consume no stock, so 3 pieces remain.
TEST(Draft, CashOnDeliveryStockMarketsAndCertificates) {
  DraftWorld w("classic");
  Company& a = w.company(0);
  a.goods[Product::kP1] = {{3, 3}};
  w.game.contracts = {contractOf(1, "P1", 4, 6),
                      contractOf(2, "P5", 1, 6),
                      contractOf(3, "P1", 1, 6, 0, "asia"),
                      contractOf(4, "P1", 1, 6, 0, "local", "ISO9000"),
                      contractOf(5, "P1", 1, 6, 0, "", "ISO14000"),
                      contractOf(6, "P1", 2, 6, 0, "local", "ISO9001")};
  auto msg = [&](int id) { return w.act("甲-CEO", {{"action", "pick_contract"}, {"n", id}}).outcome.msg; };
  EXPECT_EQ(msg(1), "P1 成品库存不足（需 4 件）");
  EXPECT_EQ(msg(2), "P5 成品库存不足（需 1 件）");
  EXPECT_EQ(msg(3), "该合同属于【亚洲市场】，本公司尚未开拓该市场");
  EXPECT_EQ(msg(4), "该合同要求【ISO9000 认证】，本公司尚未取得");
  EXPECT_EQ(msg(5), "该合同要求【ISO14000 认证】，本公司尚未取得");
  EXPECT_EQ(a.goods[Product::kP1][0].qty, 3);
  const int cash = a.cash;
  // "ISO9001" is not a certificate the rules know, so no certificate is required; with 0 periods
  // the 12 is paid into cash and opCashIn.
  EXPECT_EQ(msg(6), "挑单成交成功");  // an unknown certificate asks for nothing
  EXPECT_EQ(a.cash, cash + 12);
  EXPECT_EQ(a.ledger.opCashIn, 12);
  EXPECT_TRUE(a.arItems.empty());
  EXPECT_EQ(w.game.marketLog.back(), "[挑单] 甲 抢下 #6合同（P1 2件 @6万 = 12万，现款到账）");

  // Under the simple rules a contract's market is not checked.
  DraftWorld s;
  s.company(0).goods[Product::kP1] = {{1, 3}};
  s.game.contracts = {contractOf(3, "P1", 1, 6, 0, "asia")};
  EXPECT_TRUE(s.act("甲-CEO", {{"action", "pick_contract"}, {"n", 3}}).outcome.ok);
}

TEST(Bidding, QuantitiesThenPricesAndStoredBids) {
  StudentWorld w;
  w.addCompany("甲", 3);
  w.game.marketPhase = MarketPhase::kBidding;
  Company& c = w.company(0);
  c.goods[Product::kP1] = {{4, 3}};
  c.goods[Product::kP2] = {{1, 8}};
  auto msg = [&](Json body) {
    body["action"] = "submit_bids";
    return w.act("甲-CEO", body).outcome.msg;
  };
  // The quantity must be 0..held stock for each product. A quantity for P4, which is not held, or
  // a negative quantity is refused the same way.
  EXPECT_EQ(msg({{"qtyP1", 5}, {"priceP1", 0}}), "报价数量不能超过现有成品库存");
  EXPECT_EQ(msg({{"qtyP1", 2}, {"priceP1", 0}, {"qtyP4", 1}}), "报价数量不能超过现有成品库存");
  EXPECT_EQ(msg({{"qtyP1", -1}}), "报价数量不能超过现有成品库存");
  // A positive quantity needs a price from 1 up to the cap; P1 at 9 is refused while 8 is accepted
  // later, so the simple cap for P1 is 8. A quantity of 0 with a price of 0 is allowed.
  EXPECT_EQ(msg({{"qtyP1", 2}, {"priceP1", 9}}), "报价单价必须在 1 万至最高限价之间");
  EXPECT_EQ(msg({{"qtyP2", 1}, {"priceP2", 0}}), "报价单价必须在 1 万至最高限价之间");
  EXPECT_FALSE(c.bidSubmitted);

  EXPECT_EQ(msg({{"qtyP1", 4}, {"priceP1", 8}, {"qtyP3", 0}, {"priceP3", 0}}), "尾货自由竞价已提交，等待老师统一撮合");
  EXPECT_TRUE(c.bidSubmitted);
  // Every product of the preset gets an entry, P2 included although it was not sent, stored as
  // 0@0.
  ASSERT_EQ(c.bids.size(), 3u);  // no P4 entry under the simple rules
  EXPECT_EQ(c.bids["P1"].qty, 4);
  EXPECT_EQ(c.bids["P1"].price, 8);
  EXPECT_EQ(c.bids["P1"].at, w.clock.unixNanos());
  EXPECT_EQ(c.bids["P3"].qty, 0);
  EXPECT_EQ(c.log.back(), "[第1年] 提交尾货自由竞价：P1(4@8) P2(0@0) P3(0@0)");
  EXPECT_EQ(c.audit.back().detail, "提交尾货竞价");
  // A new submission replaces the bids with the new time.
  ASSERT_EQ(msg({{"qtyP1", 1}, {"priceP1", 7}}), "尾货自由竞价已提交，等待老师统一撮合");
  EXPECT_EQ(c.bids["P1"].qty, 1);
  EXPECT_EQ(c.bids["P1"].at, w.clock.unixNanos());

  // Under the classic preset an empty submission is accepted and also records P4.
  StudentWorld k("classic");
  k.addCompany("甲", 3);
  k.game.marketPhase = MarketPhase::kBidding;
  ASSERT_TRUE(k.act("甲-CEO", {{"action", "submit_bids"}}).outcome.ok);
  EXPECT_EQ(k.company(0).bids.count("P4"), 1u);
}

}  // namespace
}  // namespace qintara::testing
