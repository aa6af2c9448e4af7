// Reading values from a request's query string.
#pragma once

#include <string>
#include <string_view>

namespace qintara {

// The first value of `key` in a query such as "role=teacher&token=ab%2B",
// percent-decoded with '+' read as a space; empty when the key is absent.
// A malformed escape is kept as written.
std::string queryValue(std::string_view query, std::string_view key);

}  // namespace qintara
