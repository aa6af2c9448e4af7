// PINs are stored only as salted PBKDF2-HMAC-SHA256 hashes, in one text form on
// every platform: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
#pragma once

#include <string>
#include <string_view>

#include "base/random.h"

namespace qintara {

// Iterations of new hashes: registrations and roster imports hash under the
// state lock, so one hash must stay well under 2 ms.
inline constexpr uint32_t kPinHashIterations = 1000;

std::string hashPin(std::string_view pin, RandomSource& random);
// Whether pin matches the stored hash; constant time in the hash comparison.
bool verifyPin(std::string_view pin, std::string_view stored);
// Exactly four ASCII digits: a PIN in plain form.
bool isPlainPin(std::string_view value);

}  // namespace qintara
