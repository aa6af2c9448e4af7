#include "support/class_play.h"

#include <chrono>
#include <thread>

namespace qintara::testing {

Json correctReport(const Json& detail) {
  const Json& l = detail["ledger"];
  int expenses = 0;
  for (const char* key : {"rdAndIso", "marketDevCost", "adSpend", "fixedAndMaint", "factoryRent", "storage",
                          "interest", "discountFee", "depreciation"})
    expenses += l[key].get<int>();
  return {{"action", "submit_report"},
          {"repRev", l["revenue"]},
          {"repCogs", l["cogs"]},
          {"repExp", expenses},
          {"repNonOp", l["nonOpIncome"].get<int>() + l["disposalGain"].get<int>() - l["nonOpExpense"].get<int>()},
          {"repProfit", l["netProfit"]},
          {"repAssets", detail["totalAssets"]},
          {"repLiab", detail["totalLiab"]},
          {"repEquity", detail["paidInCapital"].get<int>() + detail["retained"].get<int>()}};
}

Json actSpaced(const LiveServer& server, const std::string& token, Json request) {
  request["token"] = token;
  Json reply;
  for (int tries = 0; tries < 5; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(130));
    reply = server.act(request);
    if (reply["msg"] != "操作太快，请稍候") break;
  }
  return reply;
}

}  // namespace qintara::testing
