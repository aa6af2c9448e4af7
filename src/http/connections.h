// The server's open connections, counted per peer and in all, so that one
// computer cannot take every connection the process may hold.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "http/asio.h"

namespace qintara::http {

// The address that per-peer limits count against: an IPv4 address itself, an
// IPv6 address by its /64 network (one computer may use any address in it).
// IPv4-mapped IPv6 addresses count as the IPv4 address.
asio::ip::address peerKey(const asio::ip::address& address);

struct ConnectionLimits {
  int perPeer = 64;    // open connections of one non-loopback peer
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

 private:
  friend class ConnectionTable;
  ConnectionLease(std::shared_ptr<ConnectionTable> table, asio::ip::address key);
  void release();
  std::shared_ptr<ConnectionTable> table_;
  asio::ip::address key_;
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
  void release(const asio::ip::address& key);

  const ConnectionLimits limits_;
  mutable std::mutex mutex_;
  std::map<asio::ip::address, int> perPeer_;  // non-loopback peers with open connections
  int total_ = 0;
};

}  // namespace qintara::http
