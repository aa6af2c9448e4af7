// Raw TCP clients for the hostile-client tests: connections that send what
// they like, as slowly as they like, and read only when they choose to.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace qintara::testing {

class RawConnection {
 public:
  // Connects to 127.0.0.1:port; `receiveBuffer` > 0 shrinks the socket's
  // receive buffer before connecting (a reader that holds little).
  explicit RawConnection(int port, int receiveBuffer = 0);
  // Takes over a connected descriptor (-1: not connected), for example one
  // made from another network namespace.
  static RawConnection adopt(int fd);
  ~RawConnection();
  RawConnection(RawConnection&& other) noexcept;
  RawConnection& operator=(RawConnection&&) = delete;
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Sends all bytes; false when the peer closed or the send failed.
  bool send(std::string_view bytes);
  // Reads until the peer closes or the time is up; what arrived.
  std::string readUntilClosed(std::chrono::milliseconds limit);
  // Whether the peer has closed (EOF or reset) within the time.
  bool closedWithin(std::chrono::milliseconds limit);
  void close();

 private:
  RawConnection() = default;
  int fd_ = -1;
};

// Sets this process's soft open-file limit, within the hard limit (children
// inherit it).
void setOwnFileLimit(long soft);
long ownFileLimit();

}  // namespace qintara::testing
