// The HTTP/1.1 server: a listener, one session object per connection, and an
// exact-path route table. Request handling itself lives in handlers/.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "http/asio.h"
#include "http/body_budget.h"
#include "http/connections.h"
#include "base/result.h"

namespace qintara::http {

using Request = bhttp::request<bhttp::string_body>;
using Response = bhttp::response<bhttp::string_body>;

struct Incoming {
  Request msg;
  asio::ip::address peer;  // IPv4-mapped IPv6 peers are given as IPv4
  // The connection's lease while a handler runs, for a handler that finds a
  // student's login token in the request to vouch for the connection; null
  // where there is none (stream routes, tests).
  ConnectionLease* connection = nullptr;

  std::string_view path() const;   // the target without its query
  std::string_view query() const;  // the text after '?', or empty
  std::string_view header(bhttp::field name) const;
  std::string_view header(std::string_view name) const;
  bool isLoopbackPeer() const;
  // Accept-Encoding names gzip.
  bool acceptsGzip() const;
};

// The largest request body the server reads: the JSON handlers need no more.
// A longer body is answered by the router's body-too-large handler and the
// connection is closed, without reading the body into memory.
inline constexpr uint64_t kMaxBodyBytes = 262144;

// Answers a request with a complete response.
using Handler = std::function<Response(const Incoming&)>;
// Takes over the connection for a long-lived response (the event stream); the
// lease counts the connection for as long as the handler keeps it.
using StreamHandler = std::function<void(Incoming&&, asio::ip::tcp::socket&&, ConnectionLease&&)>;

// Where a handler runs: on the network thread that read the request, for
// handlers that never wait (pages, health); on the worker pool, for the
// students' handlers that take the state lock; or on the teacher's pool, for
// the teacher's handlers, which also write files and build downloads, so that
// the students' requests never queue behind the disk.
enum class Runs { onNetworkThread, onWorkers, onTeacherPool };

struct Route {
  Handler handler;
  Runs runs = Runs::onNetworkThread;
};

// Exact-path routes; the fallback receives every path that no route names.
class Router {
 public:
  void add(std::string path, Handler handler, Runs runs = Runs::onNetworkThread);
  void addStream(std::string path, StreamHandler handler);
  void setFallback(Handler handler);
  // Answers a request whose body is longer than kMaxBodyBytes; it gets the
  // request's head with an empty body.
  void setBodyTooLarge(Handler handler);
  // The answer to a request for a pool while its queue is full, and to one
  // whose unfinished body the body budget dropped (it gets the request's
  // head with an empty body).
  void setBusy(Handler handler);

  const Route& findRoute(std::string_view path) const;
  const StreamHandler* findStream(std::string_view path) const;
  const Handler& bodyTooLarge() const { return bodyTooLarge_; }
  const Handler& busy() const { return busy_; }

 private:
  std::map<std::string, Route, std::less<>> routes_;
  std::map<std::string, StreamHandler, std::less<>> streams_;
  Route fallback_;
  Handler bodyTooLarge_;
  Handler busy_;
};

// A plain-text answer: "text\n" with the nosniff header.
Response plainText(bhttp::status status, std::string_view text);

// What one connection may take of the server. Event streams have no
// timeouts of their own here (their heartbeat notices a dead peer).
struct ServerLimits {
  // From a connection's opening, or a kept-alive connection's next request's
  // first byte, until that request has arrived in full (head and body).
  std::chrono::milliseconds requestTimeout{10'000};
  // A kept-alive connection waiting for its next request, and a client not
  // taking in an answer.
  std::chrono::milliseconds idleTimeout{60'000};
  ConnectionLimits connections;
  // The memory all unfinished request bodies may hold together
  // (http/body_budget.h): some 120 bodies of the largest size with their
  // read buffers, where a classroom's bodies are a few hundred bytes each.
  size_t bodyBudgetBytes = 32u << 20;
};

class WorkerPool;

// The pools that run the handlers of routes off the network threads; they
// must outlive the server.
struct HandlerPools {
  WorkerPool& workers;  // Runs::onWorkers
  WorkerPool& teacher;  // Runs::onTeacherPool

  WorkerPool& poolFor(Runs runs) const { return runs == Runs::onTeacherPool ? teacher : workers; }
};

class Server {
 public:
  Server(asio::io_context& io, std::shared_ptr<const Router> router, HandlerPools pools, ServerLimits limits = {});

  // Listens on the port, on all interfaces, and returns the port bound (the
  // one the system chose for port 0); fails when the port is taken.
  Result<int> listen(int port);
  // Starts accepting connections; runs on the io_context's threads.
  void start();
  void stop();

 private:
  void acceptNext();

  asio::io_context& io_;
  std::shared_ptr<const Router> router_;
  const HandlerPools pools_;
  const ServerLimits limits_;
  std::shared_ptr<ConnectionTable> connections_;
  std::shared_ptr<BodyBudget> bodies_;
  asio::ip::tcp::acceptor acceptor_;
  asio::steady_timer acceptRetry_;  // pause after a failed accept
};

}  // namespace qintara::http
