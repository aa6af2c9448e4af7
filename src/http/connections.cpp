#include "http/connections.h"

namespace qintara::http {

asio::ip::address peerKey(const asio::ip::address& address) {
  if (!address.is_v6()) return address;
  const asio::ip::address_v6 v6 = address.to_v6();
  if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6);
  auto bytes = v6.to_bytes();
  for (size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
  return asio::ip::address_v6(bytes);
}

ConnectionLease::ConnectionLease(std::shared_ptr<ConnectionTable> table, asio::ip::address key)
    : table_(std::move(table)), key_(std::move(key)) {}

ConnectionLease::ConnectionLease(ConnectionLease&& other) noexcept
    : table_(std::move(other.table_)), key_(other.key_) {}

ConnectionLease& ConnectionLease::operator=(ConnectionLease&& other) noexcept {
  if (this != &other) {
    release();
    table_ = std::move(other.table_);
    key_ = other.key_;
  }
  return *this;
}

ConnectionLease::~ConnectionLease() { release(); }

void ConnectionLease::release() {
  if (table_) table_->release(key_);
  table_.reset();
}

std::optional<ConnectionLease> ConnectionTable::admit(const asio::ip::address& peer) {
  const asio::ip::address key = peerKey(peer);
  std::lock_guard<std::mutex> guard(mutex_);
  if (key.is_loopback()) {
    if (total_ >= limits_.total + limits_.loopbackReserve) return std::nullopt;
  } else {
    if (total_ >= limits_.total) return std::nullopt;
    int& open = perPeer_[key];
    if (open >= limits_.perPeer) return std::nullopt;
    ++open;
  }
  ++total_;
  return ConnectionLease(shared_from_this(), key);
}

int ConnectionTable::openConnections() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return total_;
}

void ConnectionTable::release(const asio::ip::address& key) {
  std::lock_guard<std::mutex> guard(mutex_);
  --total_;
  if (key.is_loopback()) return;
  auto it = perPeer_.find(key);
  if (it != perPeer_.end() && --it->second <= 0) perPeer_.erase(it);
}

}  // namespace qintara::http
