// Requests from the teacher's own machine. The peer address alone is not
// enough: a web page can make the teacher's browser reach the loopback port
// under a host name of its own (DNS rebinding), so the Host header must name
// this machine too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "http/server.h"

namespace qintara::http {

// Whether the Host header value names this machine: "localhost", a loopback
// address (127.0.0.0/8, ::1 in brackets) or one of `ownAddresses` (the
// machine's own addresses, in the text form asio gives them), each with or
// without a port.
bool hostNamesThisMachine(std::string_view host, const std::vector<std::string>& ownAddresses);

// A loopback peer whose Host header names this machine.
bool isLocalRequest(const Incoming& in, const std::vector<std::string>& ownAddresses);

}  // namespace qintara::http
