/*
 * Decodes the registration and action bodies into plain records. Each known key is read optionally
 * through OptionalKeys, and the whole decode fails if any key held the wrong type. The two
 * decoders differ only in the keys they read.
 */
#include "handlers/student/requests.h"

#include "game/catalog.h"

namespace qintara {
namespace {

bool isObjectOrNull(const Json& body) { return body.is_object() || body.is_null(); }

}  // namespace

Result<RegisterRequest> decodeRegisterRequest(const Json& body) {
  RegisterRequest r;
  if (!isObjectOrNull(body)) return Result<RegisterRequest>::failure("not an object");
  // A null body gives a record with every field empty or zero.
  if (body.is_null()) return r;
  OptionalKeys keys(body);
  keys.read("action", r.action);
  keys.read("token", r.token);
  keys.read("personName", r.personName);
  keys.read("studentId", r.studentId);
  keys.read("pin", r.pin);
  keys.read("compName", r.compName);
  keys.read("motto", r.motto);
  keys.read("inviteCode", r.inviteCode);
  std::string role;
  keys.read("role", role);
  // The role text is converted to the Role enum. Text that names no board seat becomes
  // Role::kNone.
  r.role = enumOf<Role>(role);
  // An integer compId is written out as its digits, so 12 becomes "12". Any other value is read as
  // a string.
  if (auto id = body.find("compId"); id != body.end() && id->is_number_integer()) {
    r.compId = id->dump();
  } else {
    keys.read("compId", r.compId);
  }
  // ok() is checked only after every read, so one badly typed key fails the whole request.
  if (!keys.ok()) return Result<RegisterRequest>::failure("wrong value type");
  return r;
}

Result<ActionRequest> decodeActionRequest(const Json& body) {
  ActionRequest r;
  if (!isObjectOrNull(body)) return Result<ActionRequest>::failure("not an object");
  if (body.is_null()) return r;
  OptionalKeys keys(body);
  keys.read("token", r.token);
  keys.read("action", r.action);
  keys.read("n", r.n);
  keys.read("term", r.term);
  keys.read("lineId", r.lineId);
  keys.read("loanId", r.loanId);
  keys.read("strParam", r.strParam);
  // Reads one quantity and price pair for each product, under the key names that product's catalog
  // spec gives.
  for (Product p : kProducts) {
    keys.read(spec(p).bidQtyKey, r.offers[p].qty);
    keys.read(spec(p).bidPriceKey, r.offers[p].price);
  }
  keys.read("repRev", r.repRev);
  keys.read("repCogs", r.repCogs);
  keys.read("repExp", r.repExp);
  keys.read("repNonOp", r.repNonOp);
  keys.read("repProfit", r.repProfit);
  keys.read("repAssets", r.repAssets);
  keys.read("repLiab", r.repLiab);
  keys.read("repEquity", r.repEquity);
  if (!keys.ok()) return Result<ActionRequest>::failure("wrong value type");
  return r;
}

}  // namespace qintara
