/*
 * Builds a separate network namespace joined to this host by a veth pair, so that a server
 * listening here sees clients from non-loopback addresses. The host end gets address 1 of a /29
 * block, and the namespace end gets one to five client addresses. Requests reach the server either
 * through curl run inside the namespace with `ip netns exec`, or through a socket made by a thread
 * that has entered the namespace. Every setup step is an `ip` command, and the link and the
 * namespace are deleted together on destruction.
 */
#include "support/remote_host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace qintara::testing {
namespace {

// /29 blocks of 198.18.0.0/15: one per namespace, its number also naming
// the namespace and the link, so tests running at once never share either.
constexpr int kBlocks = 1 << 14;
// The number of block indices tried before giving up; ready_ then stays false.
constexpr int kTries = 64;

// Example: index 10000, host 2 gives offset 80002, which becomes 198.19.56.130.
std::string blockAddress(int index, int host) {
  const int offset = index * 8 + host;
  return "198." + std::to_string(18 + offset / 65536) + "." + std::to_string(offset / 256 % 256) + "." +
         std::to_string(offset % 256);
}

// Output is thrown away; the result is true only for exit status 0.
bool sh(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// Binding to `local` first makes the chosen client address the source the server sees. Returns -1
// on any failure, with the socket closed.
int connectFrom(const std::string& local, const std::string& remote, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, local.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, remote.c_str(), &to.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// Only stdout is collected, read until EOF; stderr and the exit status are dropped.
std::string commandOutput(const std::string& cmd) {
  std::string out;
  FILE* pipe = popen((cmd + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  pclose(pipe);
  return out;
}

RemoteHost::RemoteHost(int addresses) {
  // Client addresses use offsets 2 to 2+addresses-1. With at most five, they stay within the
  // block's eight offsets, at offset 6 or below.
  if (addresses < 1 || addresses > 5) return;
  // `ip netns add` fails for a name in use, which reserves the block.
  for (int attempt = 0; attempt < kTries && !ready_; ++attempt) {
    // Example: pid 100 at attempt 0 gives 13100. Mixing in the pid makes processes running at once
    // likely to start at different blocks.
    const int index = static_cast<int>((static_cast<long>(getpid()) * 131 + attempt * 977) % kBlocks);
    if (!sh("ip netns add qintara" + std::to_string(index))) continue;
    ready_ = setUp(index, addresses);
    // A failed setup removes whatever was made and returns without trying another block.
    if (!ready_) {
      sh("ip link del " + hostIf_ + "; ip netns del " + ns_);
      return;
    }
  }
}

bool RemoteHost::setUp(int index, int addresses) {
  const std::string id = std::to_string(index);
  ns_ = "qintara" + id;
  hostIf_ = "qh" + id;
  const std::string peerIf = "qp" + id;
  hostIp_ = blockAddress(index, 1);
  const std::string in = "ip netns exec " + ns_ + " ";
  // The peer end of the veth pair is created straight inside the namespace, so only the host end
  // needs an address here.
  if (!sh("ip link add " + hostIf_ + " type veth peer name " + peerIf + " netns " + ns_) ||
      !sh("ip addr add " + hostIp_ + "/29 dev " + hostIf_) || !sh("ip link set " + hostIf_ + " up") ||
      !sh(in + "ip link set " + peerIf + " up") || !sh(in + "ip link set lo up"))
    return false;
  for (int i = 0; i < addresses; ++i) {
    clientIps_.push_back(blockAddress(index, 2 + i));
    if (!sh(in + "ip addr add " + clientIps_.back() + "/29 dev " + peerIf)) return false;
  }
  return true;
}

RemoteHost::~RemoteHost() {
  // Deleting the host end of a veth pair removes its peer as well; the namespace is then deleted.
  if (ready_) sh("ip link del " + hostIf_ + "; ip netns del " + ns_);
}

std::string RemoteHost::curl(const std::string& args, int client) const {
  // The -w format adds a newline and the HTTP status after the body, so the caller can split it
  // off as the last line.
  return commandOutput("ip netns exec " + ns_ + " curl -s -m 5 --interface " + clientIp(client) +
                       " -w '\\n%{http_code}' " + args);
}

int RemoteHost::connect(int port, int client) const {
  int fd = -1;
  // A socket belongs to the namespace of the thread that makes it; this
  // thread enters the remote host's namespace for just that.
  std::thread([&] {
    int nsFd = ::open(("/var/run/netns/" + ns_).c_str(), O_RDONLY | O_CLOEXEC);
    // If the namespace file cannot be opened, `fd` stays -1 and the result is "not connected".
    if (nsFd < 0) return;
    if (::setns(nsFd, CLONE_NEWNET) == 0) fd = connectFrom(clientIp(client), hostIp_, port);
    ::close(nsFd);
  }).join();
  return fd;
}

HttpResult RemoteHost::request(int port, const std::string& method, const std::string& target,
                               const std::string& body, HttpOptions options, int client) const {
  options.host = hostIp_;
  // Each request makes a new connection from inside the namespace, and the Host header names the
  // host-side address.
  options.connect = [this, port, client] { return connect(port, client); };
  return httpRequest(port, method, target, body, options);
}

}  // namespace qintara::testing
