#include "http/server.h"

#include "http/worker_pool.h"
#include "base/text.h"

namespace qintara::http {
namespace {

constexpr auto kAcceptRetry = std::chrono::milliseconds(50);
// After refusing a body, what the client is still sending is read and dropped
// for this long, so that the refusal reaches it before the connection closes
// (closing with unread bytes would reset the connection and lose the answer).
constexpr auto kDrainAfterRefusal = std::chrono::seconds(2);
// The first read of a kept-alive connection's next request.
constexpr size_t kFirstReadBytes = 2048;
// The read buffer of a body that does not arrive at once: each read takes
// what fills it (reads into a buffer the parser keeps emptying would
// otherwise be 512 bytes each, a thousand for a body of the largest size).
constexpr size_t kBodyReadBytes = 16 * 1024;

asio::ip::address normalizePeer(const asio::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  return address;
}

// One connection: requests are read one at a time under the request timeout,
// answered, and the connection then waits for the next one under the idle
// timeout. A request to a stream route hands the socket and its lease over.
// A body that does not arrive at once is read piece by piece, each piece
// claimed from the body budget, which may drop it for a newer one.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(asio::ip::tcp::socket socket, asio::ip::address peer, std::shared_ptr<const Router> router,
          HandlerPools pools, const ServerLimits& limits, ConnectionLease lease, std::shared_ptr<BodyBudget> bodies)
      : stream_(std::move(socket)),
        peer_(peer),
        router_(std::move(router)),
        pools_(pools),
        requestTimeout_(limits.requestTimeout),
        idleTimeout_(limits.idleTimeout),
        lease_(std::move(lease)),
        bodies_(std::move(bodies)) {}

  void start() {
    stream_.expires_after(requestTimeout_);
    readRequest();
  }

 private:
  void readRequest() {
    parser_.emplace();
    parser_->body_limit(kMaxBodyBytes);
    parser_->eager(true);  // a whole request that has arrived is parsed in one piece
    readPiece();
  }

  void readPiece() {
    bhttp::async_read_some(stream_, buffer_, *parser_,
                           [self = shared_from_this()](beast::error_code ec, size_t) { self->onPiece(ec); });
  }

  // A kept-alive connection: the next request may already be buffered;
  // otherwise its first bytes must come within the idle timeout, and the
  // rest of it within the request timeout.
  void awaitNextRequest() {
    if (buffer_.size() > 0) {
      stream_.expires_after(requestTimeout_);
      return readRequest();
    }
    buffer_.shrink_to_fit();  // an idle connection holds no body-sized buffer
    stream_.expires_after(idleTimeout_);
    stream_.async_read_some(buffer_.prepare(kFirstReadBytes), [self = shared_from_this()](beast::error_code ec,
                                                                                          size_t n) {
      if (ec) return self->close();
      self->buffer_.commit(n);
      self->stream_.expires_after(self->requestTimeout_);
      self->readRequest();
    });
  }

  void onPiece(beast::error_code ec) {
    if (bodyDropped_) return answerDropped();
    // Raised once the head is parsed: by a declared length at once, by a
    // chunked body when it grows past the limit.
    if (ec == bhttp::error::body_limit) {
      claim_.release();
      return refuseBody();
    }
    if (ec) {
      claim_.release();
      return close();
    }
    if (!parser_->is_done()) {
      if (parser_->is_header_done() && !claimBody()) return answerDropped();
      return readPiece();
    }
    claim_.release();
    onRequest();
  }

  // Claims what the unfinished body holds now (with the read buffer); false
  // when the budget dropped this very body to stay within it.
  bool claimBody() {
    if (!claim_) {
      buffer_.reserve(kBodyReadBytes);
      ++bodiesSeen_;
      claim_ = bodies_->open(peer_.is_loopback(), [weak = weak_from_this(), executor = stream_.get_executor(),
                                                   body = bodiesSeen_] {
        asio::post(executor, [weak, body] {
          if (auto self = weak.lock()) self->dropBody(body);
        });
      });
    }
    return claim_.resize(parser_->get().body().capacity() + buffer_.capacity());
  }

  // The budget dropped the body: the read waiting for its next piece ends,
  // and its handler answers. Nothing when that body has been read meanwhile.
  void dropBody(uint64_t body) {
    if (body != bodiesSeen_ || !claim_) return;
    bodyDropped_ = true;
    stream_.cancel();
  }

  // Tells the sender the server is busy and closes, keeping nothing of the
  // body.
  void answerDropped() {
    claim_.release();
    Incoming in;
    in.msg = parser_->release();
    in.msg.body() = std::string();
    in.peer = peer_;
    buffer_.clear();
    buffer_.shrink_to_fit();
    respond(in, router_->busy()(in), false, true);
  }

  void onRequest() {
    Incoming in;
    in.msg = parser_->release();
    in.peer = peer_;

    const auto path = in.path();
    if (const StreamHandler* stream = router_->findStream(path)) {
      stream_.expires_never();
      (*stream)(std::move(in), stream_.release_socket(), std::move(lease_));
      return;
    }
    in.connection = &lease_;
    const Route& route = router_->findRoute(path);
    if (route.runs == Runs::onNetworkThread) return respond(in, route.handler(in), in.msg.keep_alive(), false);
    // The pool's thread answers on this session's strand. A full queue gets
    // the busy answer at once; the request is not run. The request timeout
    // ended with the read; the answer's write starts the idle timeout.
    auto request = std::make_shared<Incoming>(std::move(in));
    const bool queued = pools_.poolFor(route.runs).tryPost([self = shared_from_this(), request, &route] {
      Response response = route.handler(*request);
      asio::post(self->stream_.get_executor(), [self, request, response = std::move(response)]() mutable {
        self->respond(*request, std::move(response), request->msg.keep_alive(), false);
      });
    });
    if (!queued) respond(*request, router_->busy()(*request), request->msg.keep_alive(), false);
  }

  // The body is over the limit: answer from the head alone and close.
  void refuseBody() {
    Incoming in;
    in.msg = parser_->release();
    in.msg.body() = std::string();
    in.peer = peer_;
    respond(in, router_->bodyTooLarge()(in), false, true);
  }

  // Writes the answer; a HEAD request gets its head only, with the length
  // the body would have had.
  void respond(const Incoming& in, Response response, bool keepAlive, bool drainAfter) {
    response.version(in.msg.version());
    response.keep_alive(keepAlive);
    response.prepare_payload();
    stream_.expires_after(idleTimeout_);
    if (in.msg.method() == bhttp::verb::head) {
      write(std::make_shared<bhttp::response<bhttp::empty_body>>(std::move(response.base())), drainAfter);
    } else {
      write(std::make_shared<Response>(std::move(response)), drainAfter);
    }
  }

  template <class Message>
  void write(std::shared_ptr<Message> message, bool drainAfter) {
    bhttp::async_write(stream_, *message,
                       [self = shared_from_this(), message, drainAfter](beast::error_code ec, size_t) {
                         if (ec) return self->close();
                         if (message->keep_alive()) return self->awaitNextRequest();
                         beast::error_code ignored;
                         self->stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
                         if (drainAfter) {
                           self->stream_.expires_after(kDrainAfterRefusal);
                           self->drain();
                         }
                       });
  }

  void drain() {
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(kFirstReadBytes), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->close();
      self->drain();
    });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  }

  beast::tcp_stream stream_;
  const asio::ip::address peer_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::shared_ptr<const Router> router_;
  const HandlerPools pools_;
  const std::chrono::milliseconds requestTimeout_;
  const std::chrono::milliseconds idleTimeout_;
  ConnectionLease lease_;
  std::shared_ptr<BodyBudget> bodies_;
  BodyClaim claim_;          // the unfinished body of the request being read
  uint64_t bodiesSeen_ = 0;  // claims made on this connection, the last one naming the current body
  bool bodyDropped_ = false;
};

}  // namespace

std::string_view Incoming::path() const {
  std::string_view target = msg.target();
  return target.substr(0, target.find('?'));
}

std::string_view Incoming::query() const {
  std::string_view target = msg.target();
  auto q = target.find('?');
  return q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
}

std::string_view Incoming::header(bhttp::field name) const {
  auto it = msg.find(name);
  return it == msg.end() ? std::string_view() : std::string_view(it->value());
}

std::string_view Incoming::header(std::string_view name) const {
  auto it = msg.find(name);
  return it == msg.end() ? std::string_view() : std::string_view(it->value());
}

bool Incoming::isLoopbackPeer() const { return peer.is_loopback(); }

bool Incoming::acceptsGzip() const {
  return header(bhttp::field::accept_encoding).find("gzip") != std::string_view::npos;
}

void Router::add(std::string path, Handler handler, Runs runs) {
  routes_[std::move(path)] = Route{std::move(handler), runs};
}
void Router::addStream(std::string path, StreamHandler handler) { streams_[std::move(path)] = std::move(handler); }
void Router::setFallback(Handler handler) { fallback_ = Route{std::move(handler), Runs::onNetworkThread}; }
void Router::setBusy(Handler handler) { busy_ = std::move(handler); }
void Router::setBodyTooLarge(Handler handler) { bodyTooLarge_ = std::move(handler); }

const Route& Router::findRoute(std::string_view path) const {
  auto it = routes_.find(path);
  return it != routes_.end() ? it->second : fallback_;
}

const StreamHandler* Router::findStream(std::string_view path) const {
  auto it = streams_.find(path);
  return it != streams_.end() ? &it->second : nullptr;
}

Response plainText(bhttp::status status, std::string_view text) {
  Response res{status, 11};
  res.set(bhttp::field::content_type, "text/plain; charset=utf-8");
  res.set("X-Content-Type-Options", "nosniff");
  res.body() = std::string(text) + "\n";
  return res;
}

Server::Server(asio::io_context& io, std::shared_ptr<const Router> router, HandlerPools pools, ServerLimits limits)
    : io_(io),
      router_(std::move(router)),
      pools_(pools),
      limits_(limits),
      connections_(std::make_shared<ConnectionTable>(limits.connections)),
      bodies_(std::make_shared<BodyBudget>(limits.bodyBudgetBytes)),
      acceptor_(io),
      acceptRetry_(io) {}

Result<int> Server::listen(int port) {
  if (port < 0 || port > 65535) return Result<int>::failure(strf("端口 %d 无效", port));
  // Prefer one dual-stack socket; fall back to IPv4 where IPv6 is missing.
  for (bool v6 : {true, false}) {
    beast::error_code ec;
    asio::ip::tcp::acceptor acceptor(io_);
    auto endpoint = v6 ? asio::ip::tcp::endpoint(asio::ip::tcp::v6(), static_cast<uint16_t>(port))
                       : asio::ip::tcp::endpoint(asio::ip::tcp::v4(), static_cast<uint16_t>(port));
    acceptor.open(endpoint.protocol(), ec);
    if (ec) continue;
    if (v6) acceptor.set_option(asio::ip::v6_only(false), ec);
#ifndef _WIN32
    // On Windows this option would let two servers share a port.
    acceptor.set_option(asio::socket_base::reuse_address(true), ec);
#endif
    acceptor.bind(endpoint, ec);
    if (ec) {
      if (ec == asio::error::address_in_use || ec == asio::error::access_denied) break;
      continue;
    }
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) break;
    const auto bound = acceptor.local_endpoint(ec);
    if (ec) break;
    acceptor_ = std::move(acceptor);
    return static_cast<int>(bound.port());
  }
  return Result<int>::failure(strf("端口 %d 被占用", port));
}

void Server::start() { acceptNext(); }

void Server::stop() {
  beast::error_code ignored;
  acceptor_.close(ignored);
  acceptRetry_.cancel();
}

void Server::acceptNext() {
  acceptor_.async_accept(asio::make_strand(io_), [this](beast::error_code ec, asio::ip::tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of file descriptors, most often: the connection stays queued, so
      // accepting again at once would fail at once, spinning every thread.
      // Wait until some connections have had a chance to close.
      acceptRetry_.expires_after(kAcceptRetry);
      acceptRetry_.async_wait([this](beast::error_code waitError) {
        if (!waitError && acceptor_.is_open()) acceptNext();
      });
      return;
    }
    beast::error_code peerError;
    const asio::ip::address peer = normalizePeer(socket.remote_endpoint(peerError).address());
    auto lease = peerError ? std::nullopt : connections_->admit(peer);
    if (!lease) {
      // Over the limits (or gone already): closed at once, so the queue of
      // waiting connections keeps moving and the admitted ones keep working.
      socket.close(peerError);
      return acceptNext();
    }
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
    std::make_shared<Session>(std::move(socket), peer, router_, pools_, limits_, std::move(*lease), bodies_)->start();
    acceptNext();
  });
}

}  // namespace qintara::http
