#include "http/server.h"

#include "http/worker_pool.h"
#include "types/text.h"

namespace qintara::http {
namespace {

// Large enough for any honest request; the JSON handlers themselves only read
// the first 256 KiB of a body.
constexpr uint64_t kBodyLimit = 8 * 1024 * 1024;

constexpr auto kAcceptRetry = std::chrono::milliseconds(50);

asio::ip::address normalizePeer(const asio::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  return address;
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(asio::ip::tcp::socket socket, std::shared_ptr<const Router> router, WorkerPool& workers)
      : stream_(std::move(socket)), router_(std::move(router)), workers_(workers) {}

  void start() { readNext(); }

 private:
  void readNext() {
    parser_.emplace();
    parser_->body_limit(kBodyLimit);
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
  }

  void onRead(beast::error_code ec) {
    if (ec) {
      beast::error_code ignored;
      stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
      return;
    }
    Incoming in;
    in.msg = parser_->release();
    beast::error_code peerError;
    auto endpoint = stream_.socket().remote_endpoint(peerError);
    if (!peerError) in.peer = normalizePeer(endpoint.address());

    const auto path = in.path();
    if (const StreamHandler* stream = router_->findStream(path)) {
      (*stream)(std::move(in), stream_.release_socket());
      return;
    }
    const Route& route = router_->findRoute(path);
    if (route.runs == Runs::onNetworkThread) return respond(in.msg, route.handler(in));
    // The worker answers on this session's strand. A full queue gets the
    // busy answer at once; the request is not run.
    auto request = std::make_shared<Incoming>(std::move(in));
    const bool queued = workers_.tryPost([self = shared_from_this(), request, &route] {
      Response response = route.handler(*request);
      asio::post(self->stream_.get_executor(), [self, request, response = std::move(response)]() mutable {
        self->respond(request->msg, std::move(response));
      });
    });
    if (!queued) respond(request->msg, router_->busy()(*request));
  }

  void respond(const Request& request, Response answer) {
    auto response = std::make_shared<Response>(std::move(answer));
    response->version(request.version());
    response->keep_alive(request.keep_alive());
    response->prepare_payload();
    bhttp::async_write(stream_, *response,
                       [self = shared_from_this(), response](beast::error_code writeError, size_t) {
                         if (writeError || !response->keep_alive()) {
                           beast::error_code ignored;
                           self->stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
                           return;
                         }
                         self->readNext();
                       });
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::shared_ptr<const Router> router_;
  WorkerPool& workers_;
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

Server::Server(asio::io_context& io, std::shared_ptr<const Router> router, WorkerPool& workers)
    : io_(io), router_(std::move(router)), workers_(workers), acceptor_(io), acceptRetry_(io) {}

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
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
    std::make_shared<Session>(std::move(socket), router_, workers_)->start();
    acceptNext();
  });
}

}  // namespace qintara::http
