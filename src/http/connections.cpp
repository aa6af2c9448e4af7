/*
 * Connections are counted when admit hands out a lease and uncounted when the lease is released or
 * destroyed. Vouch moves a lease from its peer's anonymous count to a per-token count. All counts
 * change under the table's mutex, and peers and tokens leave their maps when their counts reach
 * zero.
 */
#include "http/connections.h"

namespace qintara::http {

asio::ip::address peerKey(const asio::ip::address& address) {
  if (!address.is_v6()) return address;
  const asio::ip::address_v6 v6 = address.to_v6();
  if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6);
  // Only the first 8 bytes, the /64 prefix, are kept: 2001:db8:1:2:a:b:c:d counts as
  // 2001:db8:1:2::.
  auto bytes = v6.to_bytes();
  for (size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
  return asio::ip::address_v6(bytes);
}

ConnectionLease::ConnectionLease(std::shared_ptr<ConnectionTable> table, asio::ip::address key)
    : table_(std::move(table)), key_(std::move(key)) {}

// The moved-from lease loses its table pointer, so its destructor uncounts nothing.
ConnectionLease::ConnectionLease(ConnectionLease&& other) noexcept
    : table_(std::move(other.table_)), key_(other.key_), seat_(std::move(other.seat_)) {}

ConnectionLease& ConnectionLease::operator=(ConnectionLease&& other) noexcept {
  if (this != &other) {
    release();
    table_ = std::move(other.table_);
    key_ = other.key_;
    seat_ = std::move(other.seat_);
  }
  return *this;
}

ConnectionLease::~ConnectionLease() { release(); }

bool ConnectionLease::vouch(std::string_view token) { return table_ && table_->vouch(*this, token); }

void ConnectionLease::release() {
  if (table_) table_->release(*this);
  table_.reset();
}

std::optional<ConnectionLease> ConnectionTable::admit(const asio::ip::address& peer) {
  const asio::ip::address key = peerKey(peer);
  std::lock_guard<std::mutex> guard(mutex_);
  if (key.is_loopback()) {
    if (total_ >= limits_.total + limits_.loopbackReserve) return std::nullopt;
  } else {
    if (total_ >= limits_.total) return std::nullopt;
    PeerCount& open = perPeer_[key];
    // Each vouched connection raises the anonymous limit by one: with perPeer 128 and 30 vouched,
    // the 159th anonymous connection is refused.
    if (open.anonymous >= limits_.perPeer + open.vouched) return std::nullopt;
    ++open.anonymous;
  }
  ++total_;
  return ConnectionLease(shared_from_this(), key);
}

bool ConnectionTable::vouch(ConnectionLease& lease, std::string_view token) {
  if (token.empty()) return false;
  std::lock_guard<std::mutex> guard(mutex_);
  // Loopback leases are never counted per peer, and a lease already vouched for is not counted
  // twice.
  if (lease.key_.is_loopback() || !lease.seat_.empty()) return true;
  auto seat = perSeat_.find(token);
  // At the seat limit the lease stays anonymous and keeps its place in the peer's anonymous count.
  if (seat != perSeat_.end() && seat->second >= limits_.perSeat) return false;
  if (seat == perSeat_.end()) seat = perSeat_.emplace(std::string(token), 0).first;
  seat->second += 1;
  PeerCount& open = perPeer_[lease.key_];
  open.anonymous -= 1;
  open.vouched += 1;
  lease.seat_ = std::string(token);
  return true;
}

int ConnectionTable::openConnections() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return total_;
}

void ConnectionTable::release(ConnectionLease& lease) {
  std::lock_guard<std::mutex> guard(mutex_);
  --total_;
  // Loopback leases were only counted in the total.
  if (lease.key_.is_loopback()) return;
  auto peer = perPeer_.find(lease.key_);
  if (peer == perPeer_.end()) return;
  if (lease.seat_.empty()) {
    peer->second.anonymous -= 1;
  } else {
    peer->second.vouched -= 1;
    if (auto seat = perSeat_.find(lease.seat_); seat != perSeat_.end() && --seat->second <= 0) perSeat_.erase(seat);
  }
  if (peer->second.anonymous + peer->second.vouched <= 0) perPeer_.erase(peer);
}

}  // namespace qintara::http
