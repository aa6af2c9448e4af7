// The JSON bodies a student sends: the registration request and the action
// request, decoded into plain records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/catalog.h"
#include "game/stages.h"
#include "base/json.h"
#include "base/result.h"

namespace qintara {

// Body of /api/register. Every key is a string; a missing key reads as empty.
struct RegisterRequest {
  std::string action;
  std::string token;  // accepted and ignored
  std::string personName;
  std::string studentId;
  std::string pin;
  std::string compName;
  std::string motto;
  std::string inviteCode;
  Role role = Role::kNone;  // a text naming no board seat reads as kNone
  std::string compId;  // relogin by seat: the company's id (a whole number is read as its digits)
};

// Body of /api/act. Every key is optional; a missing key is zero or empty.
struct ActionRequest {
  std::string token;
  std::string action;
  int32_t n = 0;
  int32_t term = 0;
  int32_t lineId = 0;
  int32_t loanId = 0;
  std::string strParam;
  struct Offer {
    int32_t qty = 0;    // pieces ("qtyP1" ...)
    int32_t price = 0;  // 万 per piece ("priceP1" ...)
  };
  PerProduct<Offer> offers;  // the free-bidding offers of submit_bids
  int32_t repRev = 0;
  int32_t repCogs = 0;
  int32_t repExp = 0;
  int32_t repNonOp = 0;
  int32_t repProfit = 0;
  int32_t repAssets = 0;
  int32_t repLiab = 0;
  int32_t repEquity = 0;
};

// Decoding fails when the body is not an object (null reads as empty), or a
// known key holds a value of the wrong type, a fraction or a number outside
// 32 bits. Unknown keys are ignored.
Result<RegisterRequest> decodeRegisterRequest(const Json& body);
Result<ActionRequest> decodeActionRequest(const Json& body);

}  // namespace qintara
