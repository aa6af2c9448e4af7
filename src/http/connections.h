// The server's open connections, counted per peer and in all, so that one
// computer cannot take every connection the process may hold.
//
// A whole class may reach the server from one address (a school router that
// translates addresses), so a peer's count is of its anonymous connections
// only: a connection that has shown a student's login token (an action, a
// log request, the event stream of a seat, a registration that seated its
// sender) is vouched for by that seat and counts apart, a few per seat, and
// each one vouched for makes room for one more anonymous connection of its
// peer beside it (a page load, a health check). The total stays capped.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "http/asio.h"

namespace qintara::http {

// The address that per-peer limits count against: an IPv4 address itself, an
// IPv6 address by its /64 network (one computer may use any address in it).
// IPv4-mapped IPv6 addresses count as the IPv4 address.
asio::ip::address peerKey(const asio::ip::address& address);

struct ConnectionLimits {
  int perPeer = 128;   // anonymous connections of one non-loopback peer, beyond its vouched ones
  int perSeat = 4;     // connections one login token may vouch for: a stream and requests, two tabs
  int total = 4096;    // all open connections; loopback peers may use `loopbackReserve` more
  int loopbackReserve = 64;
};

class ConnectionTable;

// One admitted connection; the count drops when the lease is destroyed. The
// lease goes wherever the socket goes (an event stream keeps it).
class ConnectionLease {
 public:
  ConnectionLease() = default;
  ConnectionLease(ConnectionLease&& other) noexcept;
  ConnectionLease& operator=(ConnectionLease&& other) noexcept;
  ConnectionLease(const ConnectionLease&) = delete;
  ConnectionLease& operator=(const ConnectionLease&) = delete;
  ~ConnectionLease();

  // The connection showed this login token, which holds a seat: it no longer
  // counts against its peer's anonymous connections, unless the token has
  // vouched for perSeat connections already. True when it is vouched for (by
  // this token or an earlier one); a loopback connection always is.
  bool vouch(std::string_view token);

 private:
  friend class ConnectionTable;
  ConnectionLease(std::shared_ptr<ConnectionTable> table, asio::ip::address key);
  void release();
  std::shared_ptr<ConnectionTable> table_;
  asio::ip::address key_;
  std::string seat_;  // the token that vouched for it; empty: anonymous. Under the table's lock.
};

// Admits new connections within the limits. The loopback peer (the teacher's
// own pages) has no per-peer limit and a reserve above the total, so the
// console keeps working when the room has taken every other connection.
// Thread-safe; the table has one entry per peer with open connections.
class ConnectionTable : public std::enable_shared_from_this<ConnectionTable> {
 public:
  explicit ConnectionTable(ConnectionLimits limits) : limits_(limits) {}

  // A lease for a new connection from `peer`, or nothing when it must be
  // closed at once.
  std::optional<ConnectionLease> admit(const asio::ip::address& peer);
  int openConnections() const;

 private:
  friend class ConnectionLease;
  bool vouch(ConnectionLease& lease, std::string_view token);
  void release(ConnectionLease& lease);

  struct PeerCount {
    int anonymous = 0;
    int vouched = 0;
  };
  const ConnectionLimits limits_;
  mutable std::mutex mutex_;
  std::map<asio::ip::address, PeerCount> perPeer_;             // non-loopback peers with open connections
  std::map<std::string, int, std::less<>> perSeat_;            // tokens with connections vouched for
  int total_ = 0;
};

}  // namespace qintara::http
