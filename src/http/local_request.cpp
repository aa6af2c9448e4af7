/*
 * The Host header is cut to its host part. hostNamesThisMachine then accepts localhost, a loopback
 * address or one of the listed own addresses, and isLocalRequest also needs a loopback peer.
 */
#include "http/local_request.h"

#include <algorithm>

namespace qintara::http {
namespace {

bool allDigits(std::string_view text) {
  // Empty text does not count as digits, so "name:" with no port is refused.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The host part of a Host header: "[v6]" or "[v6]:port" gives v6, "name" or
// "name:port" gives name; nothing when the port is not a number.
std::optional<std::string_view> hostPart(std::string_view host) {
  if (host.starts_with('[')) {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = host.substr(close + 1);
    // Anything after the bracket other than a numeric port, such as "[::1]x", gives nothing.
    if (!rest.empty() && !(rest.front() == ':' && allDigits(rest.substr(1)))) return std::nullopt;
    return host.substr(1, close - 1);
  }
  const size_t colon = host.find(':');
  if (colon == std::string_view::npos) return host;
  // An unbracketed IPv6 address such as "::1" fails here, because the text after its first colon,
  // ":1", is not all digits.
  if (!allDigits(host.substr(colon + 1))) return std::nullopt;
  return host.substr(0, colon);
}

}  // namespace

bool hostNamesThisMachine(std::string_view host, const std::vector<std::string>& ownAddresses) {
  const auto name = hostPart(host);
  if (!name || name->empty()) return false;
  if (equalsIgnoringCase(*name, "localhost")) return true;
  beast::error_code ec;
  const asio::ip::address address = asio::ip::make_address(*name, ec);
  if (ec) return false;
  if (address.is_loopback()) return true;
  // The parsed address is printed back in asio's text form before the lookup, so the list must
  // hold that form to match.
  const std::string text = address.to_string();
  return std::find(ownAddresses.begin(), ownAddresses.end(), text) != ownAddresses.end();
}

bool isLocalRequest(const Incoming& in, const std::vector<std::string>& ownAddresses) {
  return in.isLoopbackPeer() && hostNamesThisMachine(in.header(bhttp::field::host), ownAddresses);
}

}  // namespace qintara::http
