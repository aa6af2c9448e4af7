#include "sse/event_stream.h"

#include <charconv>
#include <optional>
#include <vector>

#include "http/local_request.h"
#include "sse/query.h"
#include "sse/views.h"

namespace qintara {
namespace {

using namespace std::chrono_literals;

constexpr auto kHeartbeatEvery = 15s;

// The response head. To an HTTP/1.1 client the body is chunked so that every
// block reaches the browser as soon as it is written, on a connection that
// stays open; to an HTTP/1.0 client, which knows no chunks, the body simply
// runs until the connection closes.
constexpr std::string_view kHeadFields =
    "Content-Type: text/event-stream\r\n"
    "Cache-Control: no-cache\r\n"
    "X-Accel-Buffering: no\r\n";
constexpr std::string_view kChunkedFields =
    "Connection: keep-alive\r\n"
    "Transfer-Encoding: chunked\r\n";

std::string responseHead(bool chunked) {
  std::string head = chunked ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.0 200 OK\r\n";
  head += kHeadFields;
  if (chunked) head += kChunkedFields;
  head += "\r\n";
  return head;
}

// Blocks of the stream. The first message tells the browser to wait 2 s
// before reconnecting after a drop. Payloads never contain a line break.
constexpr std::string_view kFirstMessageStart = "retry: 2000\ndata: ";
constexpr std::string_view kMessageStart = "data: ";
constexpr std::string_view kMessageEnd = "\n\n";  // the blank line that ends a message
constexpr std::string_view kHeartbeat = ": hb\n\n";
constexpr std::string_view kChunkEnd = "\r\n";

// One open stream. Every handler runs on the socket's strand; the broadcaster
// reaches the stream only through the subscriber's one-slot queue.
class EventSession : public std::enable_shared_from_this<EventSession> {
 public:
  EventSession(ServerContext& ctx, EventHub& hub, asio::ip::tcp::socket socket, http::ConnectionLease lease,
               bool chunked)
      : ctx_(ctx),
        hub_(hub),
        socket_(std::move(socket)),
        lease_(std::move(lease)),
        chunked_(chunked),
        heartbeat_(socket_.get_executor()) {}

  void start(StreamRole role, std::string token) {
    std::weak_ptr<EventSession> weak = weak_from_this();
    auto executor = socket_.get_executor();
    subscriber_ = std::make_shared<Subscriber>(role, std::move(token), [weak, executor] {
      asio::post(executor, [weak] {
        if (auto self = weak.lock()) self->pump();
      });
    });
    hub_.join(subscriber_);
    Payload first = firstView();
    write(responseHead(chunked_), kFirstMessageStart, std::move(first));
    armHeartbeat();
    watchForClose();
  }

 private:
  // The view for this stream's first message. Joining changed the online
  // state, so every other page gets a fresh view at the next tick too.
  Payload firstView() {
    OnlineCounts online = hub_.snapshotOnline();
    std::optional<ViewBatch> views;
    {
      StateLock locked(ctx_.state);
      ctx_.state.broadcastPending = true;
      views.emplace(ctx_, ctx_.state.game(), std::move(online));
      views->request(subscriber_->role(), subscriber_->token());
    }
    return views->encode().front();
  }

  // Writes the next waiting view, else a due heartbeat, when no write is in
  // flight. A stalled reader keeps its write in flight; the queue meanwhile
  // holds only the newest view.
  void pump() {
    if (closed_ || writing_) return;
    if (Payload next = subscriber_->take()) {
      write({}, kMessageStart, std::move(next));
    } else if (heartbeatDue_) {
      heartbeatDue_ = false;
      write({}, kHeartbeat, nullptr);
    }
  }

  // One block: `before` (the response head on the first write), the block
  // start and, for a message, the payload and the blank line that ends it;
  // on a chunked stream the block is one chunk.
  void write(std::string before, std::string_view blockStart, Payload payload) {
    const std::string_view end = payload ? kMessageEnd : std::string_view();
    framing_ = std::move(before);
    if (chunked_) {
      const size_t size = blockStart.size() + (payload ? payload->size() : 0) + end.size();
      char sizeLine[24];
      char* sizeEnd = std::to_chars(sizeLine, sizeLine + sizeof sizeLine - 2, size, 16).ptr;
      *sizeEnd++ = '\r';
      *sizeEnd++ = '\n';
      framing_.append(sizeLine, sizeEnd);
    }
    framing_ += blockStart;
    inFlight_ = std::move(payload);
    std::vector<asio::const_buffer> buffers{asio::buffer(framing_)};
    if (inFlight_)
      for (const auto& piece : inFlight_->pieces()) buffers.push_back(asio::buffer(*piece));
    buffers.push_back(asio::buffer(end.data(), end.size()));
    if (chunked_) buffers.push_back(asio::buffer(kChunkEnd.data(), kChunkEnd.size()));
    writing_ = true;
    asio::async_write(socket_, buffers, [self = shared_from_this()](beast::error_code ec, size_t) {
      self->writing_ = false;
      self->inFlight_.reset();
      if (ec) return self->finish();
      self->pump();
    });
  }

  void armHeartbeat() {
    heartbeat_.expires_after(kHeartbeatEvery);
    heartbeat_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->closed_) return;
      self->heartbeatDue_ = true;
      self->pump();
      self->armHeartbeat();
    });
  }

  // Keeps one read outstanding so that a closed connection is noticed at
  // once. Whatever the client sends on the stream is ignored.
  void watchForClose() {
    socket_.async_read_some(asio::buffer(readBuffer_), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->finish();
      self->watchForClose();
    });
  }

  // Leaves the hub once, then tells every other page at the next tick.
  void finish() {
    if (closed_) return;
    closed_ = true;
    heartbeat_.cancel();
    beast::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    hub_.leave(subscriber_);
    StateLock locked(ctx_.state);
    ctx_.state.broadcastPending = true;
  }

  ServerContext& ctx_;
  EventHub& hub_;
  asio::ip::tcp::socket socket_;
  http::ConnectionLease lease_;
  const bool chunked_;
  asio::steady_timer heartbeat_;
  std::shared_ptr<Subscriber> subscriber_;
  std::string framing_;
  Payload inFlight_;
  std::array<char, 512> readBuffer_{};
  bool writing_ = false;
  bool heartbeatDue_ = false;
  bool closed_ = false;
};

// A HEAD request gets the stream's head alone; the connection then closes.
void answerHeadOnly(asio::ip::tcp::socket socket, http::ConnectionLease lease, bool chunked) {
  struct Pending {
    asio::ip::tcp::socket socket;
    http::ConnectionLease lease;
    std::string head;
  };
  auto pending = std::make_shared<Pending>(Pending{std::move(socket), std::move(lease), responseHead(chunked)});
  asio::async_write(pending->socket, asio::buffer(pending->head), [pending](beast::error_code, size_t) {
    beast::error_code ignored;
    pending->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  });
}

}  // namespace

StreamRole chooseRole(std::string_view asked, bool localRequest) {
  if (localRequest && asked == "teacher") return StreamRole::teacher;
  if (localRequest && asked == "screen") return StreamRole::screen;
  return StreamRole::student;
}

http::StreamHandler eventStreamHandler(ServerContext& ctx, EventHub& hub) {
  return [&ctx, &hub](http::Incoming&& in, asio::ip::tcp::socket&& socket, http::ConnectionLease&& lease) {
    const bool chunked = in.msg.version() >= 11;
    if (in.msg.method() == bhttp::verb::head) return answerHeadOnly(std::move(socket), std::move(lease), chunked);
    const bool local = http::isLocalRequest(in, ctx.ownAddresses);
    const StreamRole role = chooseRole(queryValue(in.query(), "role"), local);
    auto session = std::make_shared<EventSession>(ctx, hub, std::move(socket), std::move(lease), chunked);
    session->start(role, queryValue(in.query(), "token"));
  };
}

}  // namespace qintara
