#include "sse/event_stream.h"

#include <charconv>
#include <optional>
#include <vector>

#include "sse/query.h"
#include "sse/views.h"

namespace qintara {
namespace {

using namespace std::chrono_literals;

constexpr auto kHeartbeatEvery = 15s;

// The response head. The body is chunked so that every block reaches the
// browser as soon as it is written, on a connection that stays open.
constexpr std::string_view kResponseHead =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/event-stream\r\n"
    "Cache-Control: no-cache\r\n"
    "Connection: keep-alive\r\n"
    "X-Accel-Buffering: no\r\n"
    "Transfer-Encoding: chunked\r\n"
    "\r\n";

// Blocks of the stream. The first message tells the browser to wait 2 s
// before reconnecting after a drop. Payloads never contain a line break.
constexpr std::string_view kFirstMessageStart = "retry: 2000\ndata: ";
constexpr std::string_view kMessageStart = "data: ";
constexpr std::string_view kHeartbeat = ": hb\n\n";
constexpr std::string_view kChunkEnd = "\r\n";
constexpr std::string_view kMessageEnd = "\n\n\r\n";  // the block's blank line, then the chunk's end

// One open stream. Every handler runs on the socket's strand; the broadcaster
// reaches the stream only through the subscriber's one-slot queue.
class EventSession : public std::enable_shared_from_this<EventSession> {
 public:
  EventSession(ServerContext& ctx, EventHub& hub, asio::ip::tcp::socket socket)
      : ctx_(ctx), hub_(hub), socket_(std::move(socket)), heartbeat_(socket_.get_executor()) {}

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
    write(std::string(kResponseHead), kFirstMessageStart, std::move(first));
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

  // One chunk holding one block: `before` (the response head on the first
  // write), the chunk size, the block start and, for a message, the payload
  // and the blank line that ends the block.
  void write(std::string before, std::string_view blockStart, Payload payload) {
    const std::string_view end = payload ? kMessageEnd : kChunkEnd;
    const size_t size = blockStart.size() + (payload ? payload->size() : 0) + end.size() - kChunkEnd.size();
    char sizeLine[24];
    char* sizeEnd = std::to_chars(sizeLine, sizeLine + sizeof sizeLine - 2, size, 16).ptr;
    *sizeEnd++ = '\r';
    *sizeEnd++ = '\n';
    framing_ = std::move(before);
    framing_.append(sizeLine, sizeEnd);
    framing_ += blockStart;
    inFlight_ = std::move(payload);
    std::vector<asio::const_buffer> buffers{asio::buffer(framing_)};
    if (inFlight_)
      for (const auto& piece : inFlight_->pieces()) buffers.push_back(asio::buffer(*piece));
    buffers.push_back(asio::buffer(end.data(), end.size()));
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
  asio::steady_timer heartbeat_;
  std::shared_ptr<Subscriber> subscriber_;
  std::string framing_;
  Payload inFlight_;
  std::array<char, 512> readBuffer_{};
  bool writing_ = false;
  bool heartbeatDue_ = false;
  bool closed_ = false;
};

}  // namespace

StreamRole chooseRole(std::string_view asked, bool loopbackPeer) {
  if (loopbackPeer && asked == "teacher") return StreamRole::teacher;
  if (loopbackPeer && asked == "screen") return StreamRole::screen;
  return StreamRole::student;
}

http::StreamHandler eventStreamHandler(ServerContext& ctx, EventHub& hub) {
  return [&ctx, &hub](http::Incoming&& in, asio::ip::tcp::socket&& socket) {
    const StreamRole role = chooseRole(queryValue(in.query(), "role"), in.isLoopbackPeer());
    auto session = std::make_shared<EventSession>(ctx, hub, std::move(socket));
    session->start(role, queryValue(in.query(), "token"));
  };
}

}  // namespace qintara
