// Another computer of the room, for real: a network namespace of the test's
// own joined to this one by a veth pair. Its addresses reach the server over
// a non-loopback link (198.18.0.0/15, the benchmarking range, on links made
// here only). Needs root and iproute2; ready() says whether it was set up.
#pragma once

#include <string>
#include <vector>

#include "support/live_server.h"

namespace qintara::testing {

class RemoteHost {
 public:
  // A host with `addresses` client addresses (1 to 5), each a computer of
  // its own as far as the server can tell.
  explicit RemoteHost(int addresses = 1);
  ~RemoteHost();
  RemoteHost(const RemoteHost&) = delete;
  RemoteHost& operator=(const RemoteHost&) = delete;

  bool ready() const { return ready_; }
  // This machine's end of the link: the address the remote host connects to.
  const std::string& serverIp() const { return hostIp_; }
  const std::string& clientIp(int index = 0) const { return clientIps_.at(static_cast<size_t>(index)); }

  // curl run inside the namespace from the client address: the body, a line
  // break and the status.
  std::string curl(const std::string& args, int client = 0) const;
  // A TCP connection from the client address to the server's port; the
  // descriptor, or -1.
  int connect(int port, int client = 0) const;
  // An HTTP request from the client address, as httpRequest makes it.
  HttpResult request(int port, const std::string& method, const std::string& target, const std::string& body = "",
                     HttpOptions options = {}, int client = 0) const;

 private:
  bool setUp(int index, int addresses);
  std::string ns_, hostIf_, hostIp_;
  std::vector<std::string> clientIps_;
  bool ready_ = false;
};

// What a shell command writes to its standard output.
std::string commandOutput(const std::string& cmd);

}  // namespace qintara::testing
