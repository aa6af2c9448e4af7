/*
 * Wraps one TCP socket descriptor, either connected to loopback by the constructor or taken over
 * through adopt(). Every method checks the descriptor against -1, which close() and a failed
 * connect set, so a dead connection simply sends nothing and reads nothing. The two readers poll
 * against a single deadline worked out once per call, so the whole wait never exceeds the limit
 * given. The two free functions read and set this process's soft open-file limit.
 */
#include "support/raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace qintara::testing {

RawConnection::RawConnection(int port, int receiveBuffer) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  // The result of setsockopt is not checked; if it fails, the connection goes ahead with the
  // default buffer.
  if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed connect closes the descriptor, so connected() reports false and every later call does
  // nothing.
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) close();
}

RawConnection RawConnection::adopt(int fd) {
  RawConnection c;
  c.fd_ = fd;
  return c;
}

RawConnection::~RawConnection() { close(); }

// The moved-from object is left at -1 so that its destructor does not close the descriptor now
// owned here.
RawConnection::RawConnection(RawConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

bool RawConnection::send(std::string_view bytes) {
  size_t sent = 0;
  while (fd_ >= 0 && sent < bytes.size()) {
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE in the
    // test process; short sends are continued from `sent`.
    ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return fd_ >= 0;
}

std::string RawConnection::readUntilClosed(std::chrono::milliseconds limit) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buf[65536];
  while (fd_ >= 0) {
    // The time left is worked out again on each pass, so many small reads still end at the one
    // deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    // A poll timeout or error ends the loop, but the bytes already gathered are still returned.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

bool RawConnection::closedWithin(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buf[4096];
  while (fd_ >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    // recv returning 0 (EOF) or less (reset) counts as closed; any data that arrives is thrown
    // away and the wait goes on.
    if (::recv(fd_, buf, sizeof buf, 0) <= 0) return true;
  }
  // Only reached when the descriptor was already closed on this side.
  return true;
}

void RawConnection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

long ownFileLimit() {
  rlimit lim{};
  ::getrlimit(RLIMIT_NOFILE, &lim);
  return static_cast<long>(lim.rlim_cur);
}

void setOwnFileLimit(long soft) {
  rlimit lim{};
  ::getrlimit(RLIMIT_NOFILE, &lim);
  // The soft value is capped at the hard limit, because setrlimit refuses a soft limit above the
  // hard one.
  lim.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(soft), lim.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &lim);
}

}  // namespace qintara::testing
