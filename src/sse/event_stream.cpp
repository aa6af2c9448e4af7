#include "sse/event_stream.h"

#include <charconv>
#include <vector>

#include "sse/query.h"
#include "sse/views.h"
#include "sse/written_keys.h"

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
// before reconnecting after a drop; a patch is a message of its own event
// name. Views never contain a line break.
constexpr std::string_view kRetryLine = "retry: 2000\n";
constexpr std::string_view kPatchLine = "event: patch\n";
constexpr std::string_view kDataStart = "data: {";
constexpr std::string_view kKeySeparator = ",";
constexpr std::string_view kHeartbeat = ": hb\n\n";
constexpr std::string_view kChunkEnd = "\r\n";
constexpr std::string_view kMessageEnd = "}\n\n\r\n";  // the object's end, the block's blank line, the chunk's end

// One open stream. Every handler runs on the socket's strand; the broadcaster
// reaches the stream only through the subscriber's one-slot queue. No handler
// takes the state lock: the first view comes from the last broadcast, or, when
// that is out of date or did not cover this stream, from the next one.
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
    // The last broadcast serves only while no change came after it.
    Payload first;
    auto last = hub_.lastViews();
    if (last && last->changes == ctx_.state.changes.load(std::memory_order_acquire))
      first = last->coveredView(subscriber_->role(), subscriber_->token());
    if (first) {
      writeView(std::string(kResponseHead), *first);
    } else {
      writeBlock(std::string(kResponseHead), {});
    }
    armHeartbeat();
    watchForClose();
  }

 private:
  // Writes the next waiting view, else a due heartbeat, when no write is in
  // flight. A stalled reader keeps its write in flight; the queue meanwhile
  // holds only the newest view, and the message written next is reckoned
  // against what this stream wrote, not against the views it skipped.
  void pump() {
    if (closed_ || writing_) return;
    for (Payload next = subscriber_->take(); next; next = subscriber_->take())
      if (writeView({}, *next)) return;
    if (heartbeatDue_ && wroteView_) {
      heartbeatDue_ = false;
      writeBlock({}, kHeartbeat);
    }
  }

  // Writes the message that brings the page to this view; false when the
  // page already shows it.
  bool writeView(std::string before, const ViewText& view) {
    StreamMessage message = written_.next(view);
    if (message.empty()) return false;
    lines_ = wroteView_ ? std::string() : std::string(kRetryLine);
    wroteView_ = true;
    if (message.patch) lines_ += kPatchLine;
    lines_ += kDataStart;
    keys_ = std::move(message.keys);
    std::vector<asio::const_buffer> chunk{asio::buffer(lines_)};
    for (size_t i = 0; i < keys_.size(); ++i) {
      if (i) chunk.push_back(asio::buffer(kKeySeparator.data(), kKeySeparator.size()));
      chunk.push_back(asio::buffer(keys_[i]->text()));
    }
    chunk.push_back(asio::buffer(kMessageEnd.data(), kMessageEnd.size()));
    send(std::move(before), std::move(chunk));
    return true;
  }

  // One chunk holding `block` alone (a heartbeat), or nothing but `before`
  // (the response head) when the block is empty.
  void writeBlock(std::string before, std::string_view block) {
    keys_.clear();
    std::vector<asio::const_buffer> chunk;
    if (!block.empty()) {
      chunk.push_back(asio::buffer(block.data(), block.size()));
      chunk.push_back(asio::buffer(kChunkEnd.data(), kChunkEnd.size()));
    }
    send(std::move(before), std::move(chunk));
  }

  // Writes `before` and then one chunk of the buffers, whose last bytes are
  // the chunk's end; the chunk size line is made here.
  void send(std::string before, std::vector<asio::const_buffer> chunk) {
    framing_ = std::move(before);
    if (!chunk.empty()) {
      const size_t size = asio::buffer_size(chunk) - kChunkEnd.size();
      char sizeLine[24];
      char* sizeEnd = std::to_chars(sizeLine, sizeLine + sizeof sizeLine - 2, size, 16).ptr;
      *sizeEnd++ = '\r';
      *sizeEnd++ = '\n';
      framing_.append(sizeLine, sizeEnd);
    }
    std::vector<asio::const_buffer> buffers{asio::buffer(framing_)};
    buffers.insert(buffers.end(), chunk.begin(), chunk.end());
    if (ctx_.loadStats) ctx_.loadStats->addStreamBytes(asio::buffer_size(buffers));
    writing_ = true;
    asio::async_write(socket_, buffers, [self = shared_from_this()](beast::error_code ec, size_t) {
      self->writing_ = false;
      self->keys_.clear();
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

  // Leaves the hub once, which tells every other page at the next tick.
  void finish() {
    if (closed_) return;
    closed_ = true;
    heartbeat_.cancel();
    beast::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    hub_.leave(subscriber_);
  }

  ServerContext& ctx_;
  EventHub& hub_;
  asio::ip::tcp::socket socket_;
  asio::steady_timer heartbeat_;
  std::shared_ptr<Subscriber> subscriber_;
  WrittenKeys written_;
  std::string framing_;            // the write in flight: response head, chunk size
  std::string lines_;              // the write in flight: the message's first lines
  std::vector<KeyTextRef> keys_;   // the write in flight: the keys it carries
  std::array<char, 512> readBuffer_{};
  bool writing_ = false;
  bool wroteView_ = false;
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
