#include "sse/event_stream.h"

#include <charconv>
#include <vector>

#include "http/local_request.h"
#include "sse/query.h"
#include "sse/views.h"
#include "sse/written_keys.h"
#include "base/deflate.h"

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
constexpr std::string_view kGzipEncoding = "Content-Encoding: gzip\r\n";
constexpr std::string_view kChunkedFields =
    "Connection: keep-alive\r\n"
    "Transfer-Encoding: chunked\r\n";

std::string responseHead(bool chunked, bool gzip) {
  std::string head = chunked ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.0 200 OK\r\n";
  head += kHeadFields;
  if (gzip) head += kGzipEncoding;
  if (chunked) head += kChunkedFields;
  head += "\r\n";
  return head;
}

// Blocks of the stream. The first message tells the browser to wait 2 s
// before reconnecting after a drop; a patch is a message of its own event
// name. Views never contain a line break.
constexpr std::string_view kRetryLine = "retry: 2000\n";
constexpr std::string_view kPatchLine = "event: patch\n";
constexpr std::string_view kDataStart = "data: {";
constexpr std::string_view kKeySeparator = ",";
constexpr std::string_view kHeartbeat = ": hb\n\n";
constexpr std::string_view kMessageEnd = "}\n\n";  // the object's end, the block's blank line
constexpr std::string_view kChunkEnd = "\r\n";

// The body of one chunk of a gzip stream, as deflate blocks (base/deflate.h):
// the stream's own bytes (message lines, separators, small keys) gathered
// into stored runs, each larger key in the form compressed once for every
// stream that sends it.
class DeflatedChunk {
 public:
  void bytes(std::string_view text) { run_ += text; }
  void key(const KeyText& key) {
    const std::string& piece = key.deflated();
    if (piece.empty()) return bytes(key.text());
    endRun();
    out_ += piece;
  }
  std::string take() {
    endRun();
    return std::move(out_);
  }

 private:
  void endRun() {
    appendStoredBlocks(out_, run_);
    run_.clear();
  }
  std::string out_;
  std::string run_;
};

// One open stream. Every handler runs on the socket's strand; the broadcaster
// reaches the stream only through the subscriber's one-slot queue. No handler
// takes the state lock: the first view comes from the last broadcast, or, when
// that is out of date or did not cover this stream, from the next one.
//
// A gzip stream sends the same text as one gzip body that never ends: the
// gzip header first, then each chunk's deflate blocks, each chunk ending on a
// byte boundary so that the browser can inflate and show it at once.
class EventSession : public std::enable_shared_from_this<EventSession> {
 public:
  // `gzip` only with `chunked`: the gzip body is sent in chunks.
  EventSession(ServerContext& ctx, EventHub& hub, asio::ip::tcp::socket socket, http::ConnectionLease lease,
               bool chunked, bool gzip)
      : ctx_(ctx),
        hub_(hub),
        socket_(std::move(socket)),
        lease_(std::move(lease)),
        heartbeat_(socket_.get_executor()),
        chunked_(chunked),
        gzip_(gzip) {}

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
      writeView(responseHead(chunked_, gzip_), *first);
    } else {
      writeBlock(responseHead(chunked_, gzip_), {});
    }
    armHeartbeat();
    watchForClose();
  }

 private:
  // A student's stream whose token holds a seat is a known student's
  // connection, not an anonymous one (http/connections.h). The seats are
  // those of the last broadcast, which covered this stream once it had its
  // first view.
  void vouchIfSeated() {
    if (vouched_ || subscriber_->role() != StreamRole::student || subscriber_->token().empty()) return;
    auto last = hub_.lastViews();
    if (last && last->students && last->students->holdsSeat(subscriber_->token()))
      vouched_ = lease_.vouch(subscriber_->token());
  }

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
    vouchIfSeated();
    if (message.patch) lines_ += kPatchLine;
    lines_ += kDataStart;
    keys_ = std::move(message.keys);
    send(std::move(before), gzip_ ? deflatedMessage() : plainMessage());
    return true;
  }

  // The message of lines_ and keys_ as buffers over them, the chunk's end last.
  std::vector<asio::const_buffer> plainMessage() const {
    std::vector<asio::const_buffer> chunk{asio::buffer(lines_)};
    for (size_t i = 0; i < keys_.size(); ++i) {
      if (i) chunk.push_back(asio::buffer(kKeySeparator.data(), kKeySeparator.size()));
      chunk.push_back(asio::buffer(keys_[i]->text()));
    }
    chunk.push_back(asio::buffer(kMessageEnd.data(), kMessageEnd.size()));
    chunk.push_back(asio::buffer(kChunkEnd.data(), kChunkEnd.size()));
    return chunk;
  }

  // The same message deflated into deflated_.
  std::vector<asio::const_buffer> deflatedMessage() {
    DeflatedChunk body;
    body.bytes(lines_);
    for (size_t i = 0; i < keys_.size(); ++i) {
      if (i) body.bytes(kKeySeparator);
      body.key(*keys_[i]);
    }
    body.bytes(kMessageEnd);
    deflated_ = body.take();
    keys_.clear();  // the chunk holds copies of their pieces
    return {asio::buffer(deflated_), asio::buffer(kChunkEnd.data(), kChunkEnd.size())};
  }

  // One chunk holding `block` alone (a heartbeat), or nothing but `before`
  // (the response head) when the block is empty.
  void writeBlock(std::string before, std::string_view block) {
    keys_.clear();
    std::vector<asio::const_buffer> chunk;
    if (gzip_ && !block.empty()) {
      DeflatedChunk body;
      body.bytes(block);
      deflated_ = body.take();
      block = deflated_;
    }
    if (!block.empty()) {
      chunk.push_back(asio::buffer(block.data(), block.size()));
      chunk.push_back(asio::buffer(kChunkEnd.data(), kChunkEnd.size()));
    }
    send(std::move(before), std::move(chunk));
  }

  // Writes `before` and then one chunk of the buffers, whose last bytes are
  // the chunk's end; the chunk size line is made here. An HTTP/1.0 stream
  // writes the buffers without the chunk's framing.
  void send(std::string before, std::vector<asio::const_buffer> chunk) {
    // The gzip body begins with its header, in the stream's first chunk.
    if (gzip_ && !wroteGzipHeader_) {
      wroteGzipHeader_ = true;
      if (chunk.empty()) chunk.push_back(asio::buffer(kChunkEnd.data(), kChunkEnd.size()));
      chunk.insert(chunk.begin(), asio::buffer(kGzipHeader.data(), kGzipHeader.size()));
    }
    framing_ = std::move(before);
    if (!chunk.empty() && !chunked_) chunk.pop_back();
    if (!chunk.empty() && chunked_) {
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
      self->deflated_.clear();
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
  http::ConnectionLease lease_;
  asio::steady_timer heartbeat_;
  std::shared_ptr<Subscriber> subscriber_;
  WrittenKeys written_;
  std::string framing_;            // the write in flight: response head, chunk size
  std::string lines_;              // the write in flight: the message's first lines
  std::vector<KeyTextRef> keys_;   // the write in flight: the keys it carries
  std::string deflated_;           // the write in flight, in a gzip stream: its deflate blocks
  const bool chunked_;
  const bool gzip_;
  bool wroteGzipHeader_ = false;
  std::array<char, 512> readBuffer_{};
  bool writing_ = false;
  bool wroteView_ = false;
  bool heartbeatDue_ = false;
  bool closed_ = false;
  bool vouched_ = false;
};

// A HEAD request gets the stream's head alone; the connection then closes.
void answerHeadOnly(asio::ip::tcp::socket socket, http::ConnectionLease lease, bool chunked, bool gzip) {
  struct Pending {
    asio::ip::tcp::socket socket;
    http::ConnectionLease lease;
    std::string head;
  };
  auto pending =
      std::make_shared<Pending>(Pending{std::move(socket), std::move(lease), responseHead(chunked, gzip)});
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
    // Gzip only for HTTP/1.1 clients that ask for it: an HTTP/1.0 client, or
    // an old proxy between, may pass the encoding on undecoded.
    const bool gzip = in.acceptsGzip() && chunked;
    if (in.msg.method() == bhttp::verb::head)
      return answerHeadOnly(std::move(socket), std::move(lease), chunked, gzip);
    const bool local = http::isLocalRequest(in, ctx.ownAddresses);
    const StreamRole role = chooseRole(queryValue(in.query(), "role"), local);
    auto session = std::make_shared<EventSession>(ctx, hub, std::move(socket), std::move(lease), chunked, gzip);
    session->start(role, queryValue(in.query(), "token"));
  };
}

}  // namespace qintara
