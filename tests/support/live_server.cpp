/*
 * Runs the real server binary for tests and talks to it over raw sockets. LiveServer forks the
 * binary on a free port, reads the bound port from its output file and waits for the health check
 * to answer before returning. httpRequest sends one request with Connection: close and reads until
 * the server closes or the timeout ends, then removes chunking and inflates gzip, while
 * KeepAliveClient reuses one socket, reads each response by its Content-Length and keeps extra
 * bytes for the next one. EventStream reads a server-sent event stream, decoding chunks and gzip
 * as they arrive, splits messages at blank lines and hands each to a PageView that rebuilds the
 * page from whole documents and patches. HeldPorts holds a block of consecutive ports bound so
 * that other sockets cannot take them.
 */
#include "support/live_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace qintara::testing {
namespace fs = std::filesystem;
namespace {

std::string lower(std::string s) {
  // Each byte is passed through unsigned char, since std::tolower must not get a negative char;
  // only ASCII letters change.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

int connectTo(const std::string& host, int port) {
  // Returns -1 when the socket cannot be created or the connect fails, and the socket is closed in
  // the second case.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  int one = 1;
  // Nagle's delay is turned off so that small requests go out at once.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

bool sendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
    // would end the test process.
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads what is available within the timeout; false on timeout, close or error.
bool readSome(int fd, std::string& into, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  int rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
  // A result of 0 is a timeout and a negative one an error; both read nothing.
  if (rc <= 0) return false;
  char buf[65536];
  ssize_t n = ::recv(fd, buf, sizeof buf, 0);
  // recv returning 0 means the peer has closed the connection.
  if (n <= 0) return false;
  into.append(buf, static_cast<size_t>(n));
  return true;
}

std::string gunzip(const std::string& data) {
  z_stream zs{};
  // 15 is the largest window, and adding 32 lets zlib detect either a zlib or a gzip header.
  inflateInit2(&zs, 15 + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buf[65536];
  int rc;
  do {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(buf, sizeof buf - zs.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&zs);
  return out;
}

// Parses "HTTP/1.1 200 OK\r\nName: value\r\n..." up to the blank line.
void parseHead(const std::string& head, int& status, std::map<std::string, std::string>& headers) {
  std::istringstream in(head);
  std::string line;
  std::getline(in, line);
  // In "HTTP/1.1 200 OK" the three status digits start at offset 9; the length check keeps substr
  // in range.
  if (line.size() > 12) status = std::atoi(line.substr(9, 3).c_str());
  while (std::getline(in, line)) {
    // getline splits on '\n' only, so the '\r' of each CRLF line is left behind and removed here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    // Names are stored in lower case so lookups are made with lower-case names; a repeated header
    // keeps its last value.
    headers[lower(line.substr(0, colon))] = value;
  }
}

// The header is there with this value, in any case.
bool headerIs(const std::map<std::string, std::string>& headers, const std::string& name, const std::string& value) {
  auto it = headers.find(name);
  // Only the stored value is lowered, so the caller passes the name and the value in lower case.
  return it != headers.end() && lower(it->second) == value;
}

// Removes complete chunks from `wire` and appends their data to `out`.
// Returns false once the final chunk has been seen.
bool dechunk(std::string& wire, std::string& out) {
  for (;;) {
    auto lineEnd = wire.find("\r\n");
    if (lineEnd == std::string::npos) return true;
    // The size line is hex and strtoul stops at a ';' extension, so "1a\r\n" gives 26 bytes.
    size_t size = std::strtoul(wire.substr(0, lineEnd).c_str(), nullptr, 16);
    // A size of 0 marks the last chunk; it and any trailer are left in wire.
    if (size == 0) return false;
    // A chunk is taken only once its size line, data and closing CRLF are all there:
    // "5\r\nhello\r\n" needs 1+2+5+2 = 10 bytes; otherwise the bytes wait for more.
    if (wire.size() < lineEnd + 2 + size + 2) return true;
    out.append(wire, lineEnd + 2, size);
    wire.erase(0, lineEnd + 2 + size + 2);
  }
}

}  // namespace

TempDir::TempDir() {
  static std::mt19937_64 rng(std::random_device{}());
  // The process id and a random number keep directories apart across parallel test processes and
  // within one; the generator is static and seeded once.
  path_ = fs::temp_directory_path() / ("qintara-test-" + std::to_string(::getpid()) + "-" + std::to_string(rng()));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(path_, ec);
}

std::string readFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Json HttpResult::json() const {
  auto parsed = parseJSON(body);
  // A body that does not parse gives a null Json.
  return parsed ? *parsed : Json();
}

std::string HttpResult::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

HttpResult httpRequest(int port, const std::string& method, const std::string& target, const std::string& body,
                       const HttpOptions& options) {
  HttpResult result;
  // options.connect lets a test supply its own connected socket instead of a plain TCP connect.
  int fd = options.connect ? options.connect() : connectTo(options.host, port);
  if (fd < 0) return result;
  std::string req = method + " " + target + " HTTP/1.1\r\nConnection: close\r\n";
  if (!options.headers.count("Host")) req += "Host: " + options.host + ":" + std::to_string(port) + "\r\n";
  for (const auto& [name, value] : options.headers) req += name + ": " + value + "\r\n";
  // A POST always carries Content-Length, even with an empty body, so the server does not wait for
  // a body.
  if (!body.empty() || method == "POST") {
    if (!options.headers.count("Content-Type")) req += "Content-Type: application/json\r\n";
    req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  req += "\r\n" + body;
  sendAll(fd, req);
  std::string wire;
  auto deadline = std::chrono::steady_clock::now() + options.timeout;
  // The request asks for Connection: close, so the server ends the response by closing and the
  // loop reads until then or until the deadline.
  while (std::chrono::steady_clock::now() < deadline) {
    if (!readSome(fd, wire, std::chrono::milliseconds(200))) {
      pollfd p{fd, POLLIN, 0};
      // After a failed read, a socket that still polls readable is at end of stream; a quiet 200
      // ms keeps waiting until the deadline.
      if (::poll(&p, 1, 0) > 0) break;  // closed
      continue;
    }
  }
  ::close(fd);
  auto headEnd = wire.find("\r\n\r\n");
  // Without a complete head, whether by timeout or a closed connection, the result stays empty.
  if (headEnd == std::string::npos) return result;
  parseHead(wire.substr(0, headEnd), result.status, result.headers);
  std::string payload = wire.substr(headEnd + 4);
  if (lower(result.header("transfer-encoding")) == "chunked") {
    std::string data;
    // Only complete chunks move into data; bytes of an unfinished chunk are dropped with payload.
    dechunk(payload, data);
    payload = std::move(data);
  }
  // Unlike transfer-encoding, this value is compared exactly, not in lower case.
  if (result.header("content-encoding") == "gzip") payload = gunzip(payload);
  result.body = std::move(payload);
  return result;
}

// Takes ownership of a connected socket, which the destructor closes.
KeepAliveClient::KeepAliveClient(int fd, std::string host) : fd_(fd), host_(std::move(host)) {}

KeepAliveClient::~KeepAliveClient() {
  if (fd_ >= 0) ::close(fd_);
}

KeepAliveClient::KeepAliveClient(KeepAliveClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), host_(std::move(other.host_)), buffer_(std::move(other.buffer_)) {}

HttpResult KeepAliveClient::request(const std::string& method, const std::string& target, const std::string& body,
                                    std::chrono::milliseconds timeout) {
  HttpResult result;
  if (fd_ < 0) return result;
  // No Connection: close is sent, so the socket stays open for the requests that follow.
  std::string req = method + " " + target + " HTTP/1.1\r\nHost: " + host_ + "\r\n";
  if (method == "POST") req += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  req += "\r\n" + body;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The time left before the deadline, never below zero, used both to end the loop and as the read
  // timeout.
  const auto left = [&] {
    return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      deadline - std::chrono::steady_clock::now()));
  };
  size_t headEnd = std::string::npos;
  size_t length = 0;
  bool ok = sendAll(fd_, req);
  while (ok) {
    // The head is parsed only once, the first time the buffer holds a full one.
    if (headEnd == std::string::npos && (headEnd = buffer_.find("\r\n\r\n")) != std::string::npos) {
      parseHead(buffer_.substr(0, headEnd), result.status, result.headers);
      // A missing Content-Length reads as 0, so the response is taken to end right after its head.
      length = std::strtoul(result.header("content-length").c_str(), nullptr, 10);
    }
    // The loop ends when head and body are buffered: with headEnd 40 and length 10, it needs 54
    // bytes.
    if (headEnd != std::string::npos && buffer_.size() >= headEnd + 4 + length) break;
    ok = left().count() > 0 && readSome(fd_, buffer_, left());
  }
  // On a failed send, a timeout or a closed connection the socket is dropped, and every later
  // request returns an empty result.
  if (!ok) {
    ::close(fd_);
    fd_ = -1;
    return HttpResult{};
  }
  result.body = buffer_.substr(headEnd + 4, length);
  // Only this response is removed, so bytes already read of a later one stay in buffer_.
  buffer_.erase(0, headEnd + 4 + length);
  if (result.header("connection") == "close") {
    ::close(fd_);
    fd_ = -1;
  }
  return result;
}

// A gzip body inflated as it arrives; the body of an event stream never ends,
// so there is no trailer to wait for.
struct EventStream::Inflater {
  // MAX_WBITS plus 16 accepts only a gzip header.
  Inflater() { ok = inflateInit2(&zs, MAX_WBITS + 16) == Z_OK; }
  ~Inflater() { inflateEnd(&zs); }
  // The text decoded from these bytes; a marker once the body is not gzip.
  std::string feed(const std::string& bytes) {
    std::string out;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    char buf[65536];
    // The loop also runs while the last pass filled the buffer, since more output may be pending
    // inside zlib.
    while (ok && (zs.avail_in > 0 || zs.avail_out == 0)) {
      zs.next_out = reinterpret_cast<Bytef*>(buf);
      zs.avail_out = sizeof buf;
      const int rc = inflate(&zs, Z_SYNC_FLUSH);
      out.append(buf, sizeof buf - zs.avail_out);
      // Z_BUF_ERROR means no progress with this input; it is not fatal, and the next feed
      // continues.
      if (rc == Z_BUF_ERROR) break;
      // Any other result, end of stream included, stops inflating for good; each later feed
      // returns only the marker.
      ok = rc == Z_OK;
    }
    return ok ? out : out + "<invalid gzip>";
  }
  z_stream zs{};
  bool ok = false;
};

EventStream::EventStream(int port, const std::string& target, const std::string& host)
    : EventStream(port, target, HttpOptions{.headers = {}, .host = host}) {}

EventStream::EventStream(int port, const std::string& target, const HttpOptions& options) {
  fd_ = options.connect ? options.connect() : connectTo(options.host, port);
  if (fd_ < 0) return;
  std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n";
  for (const auto& [name, value] : options.headers) request += name + ": " + value + "\r\n";
  sendAll(fd_, request + "\r\n");
  std::string wire;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Waits up to five seconds for the response head; body bytes read with it are kept below.
  while (wire.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    if (!readSome(fd_, wire, std::chrono::milliseconds(200)) && wire.empty()) continue;
  auto headEnd = wire.find("\r\n\r\n");
  // Without a head the status and headers stay unset and no body is buffered, though the socket
  // stays open.
  if (headEnd == std::string::npos) return;
  parseHead(wire.substr(0, headEnd), status_, headers_);
  // Body bytes are inflated only when the response said gzip.
  if (headerIs(headers_, "content-encoding", "gzip")) inflater_ = std::make_unique<Inflater>();
  buffer_ = wire.substr(headEnd + 4);
}

EventStream::~EventStream() { close(); }

void EventStream::close() {
  // close can be called more than once; the destructor calls it again.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool EventStream::fill(std::chrono::milliseconds timeout) {
  if (fd_ < 0) return false;
  return readSome(fd_, buffer_, timeout);
}

// Once the page view exists, each message returns the whole view as JSON text; before that,
// unnamed events return their raw data and named ones are skipped.
std::optional<std::string> EventStream::nextData(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    auto message = nextEvent(std::max(left, std::chrono::milliseconds(0)));
    if (!message) return std::nullopt;
    if (page_.view()) return toJSONText(*page_.view());
    if (message->event.empty()) return message->data;  // not a JSON object
  }
}

namespace {

// The board that a "$board" patch ({from, to, rows, order}) makes of `board`
// held at `version` (none: a whole board as sent), as the student page makes
// it; nothing when the patch does not start from this board.
std::optional<Json> patchedBoard(const Json& board, const std::optional<Json>& version, const Json& patch) {
  // A known version must equal the patch's "from"; a board sent whole has no version and accepts
  // any patch.
  if (!board.is_array() || !patch.is_object() || (version && *version != patch["from"])) return std::nullopt;
  std::map<int64_t, Json> byId;
  std::vector<int64_t> order;
  for (const Json& row : board) {
    byId[row["id"].get<int64_t>()] = row;
    order.push_back(row["id"].get<int64_t>());
  }
  // A company already on the board comes as its id and changed fields.
  for (const Json& row : patch["rows"]) {
    // A row for an id not yet held starts as an empty object, so a new company arrives as a whole
    // row.
    Json& kept = byId[row["id"].get<int64_t>()];
    if (!kept.is_object()) kept = Json::object();
    for (auto it = row.begin(); it != row.end(); ++it) kept[it.key()] = it.value();
  }
  // A given order replaces the old one; without it the board keeps its previous order.
  if (patch.contains("order")) order = patch["order"].get<std::vector<int64_t>>();
  Json out = Json::array();
  for (int64_t id : order) {
    // An order naming an id with no row makes the patch fail.
    if (!byId.count(id)) return std::nullopt;
    out.push_back(byId[id]);
  }
  // Every patched row must appear in the final order: with board [{id:1},{id:2}] and rows
  // [{id:2,cash:5}], no order gives [{id:1},{id:2,cash:5}].
  for (const Json& row : patch["rows"])
    if (std::find(order.begin(), order.end(), row["id"].get<int64_t>()) == order.end()) return std::nullopt;
  return out;
}

}  // namespace

// Any event other than "patch" replaces the whole view and forgets the board version; patches only
// change a view that already exists.
void PageView::keep(const StreamEvent& message) {
  auto parsed = parseJSON(message.data);
  if (!parsed || !parsed->is_object()) return;
  if (message.event != "patch") {
    view_ = std::move(*parsed);
    boardVersion_.reset();
    return;
  }
  // A patch that arrives before any whole view is ignored.
  if (!view_) return;
  if (parsed->contains("$board")) {
    auto board = patchedBoard((*view_)["board"], boardVersion_, (*parsed)["$board"]);
    // A page opens its stream anew then; this client keeps no view.
    if (!board) return view_.reset();
    (*view_)["board"] = std::move(*board);
    // The next board patch must start from this version.
    boardVersion_ = (*parsed)["$board"]["to"];
    boardPatches_ += 1;
  } else if (parsed->contains("board")) {
    // A whole board inside a patch is copied by the loop below, and its version is unknown again.
    boardVersion_.reset();
  }
  if (parsed->contains("$me")) {
    Json& me = (*view_)["me"];
    const Json& fields = (*parsed)["$me"];
    // A company patch may only update fields the view already holds; any other key drops the view.
    if (!me.is_object() || !fields.is_object()) return view_.reset();
    for (auto it = fields.begin(); it != fields.end(); ++it)
      if (!me.contains(it.key())) return view_.reset();
    for (auto it = fields.begin(); it != fields.end(); ++it) me[it.key()] = it.value();
    companyPatches_ += 1;
  }
  for (auto it = parsed->begin(); it != parsed->end(); ++it)
    if (it.key().rfind('$', 0) != 0) (*view_)[it.key()] = it.value();
  // Drops run after the copy, so a key both set and dropped in one patch ends up gone.
  if (parsed->contains("$drop"))
    for (const auto& key : (*parsed)["$drop"]) view_->erase(key.get<std::string>());
}

// Moves what has arrived of the body from buffer_ to raw_: out of its chunks,
// inflated when it is gzip.
void EventStream::decode() {
  std::string body;
  // With chunked encoding only complete chunks are taken, and a partial chunk waits in buffer_.
  if (headerIs(headers_, "transfer-encoding", "chunked")) {
    dechunk(buffer_, body);
  } else {
    body.swap(buffer_);
  }
  // Counts body bytes as received, before any inflating.
  bodyBytes_ += body.size();
  raw_ += inflater_ ? inflater_->feed(body) : body;
}

std::optional<StreamEvent> EventStream::nextEvent(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    decode();
    // A message ends with a blank line; comments (": hb") carry no data.
    for (auto end = raw_.find("\n\n", consumed_); end != std::string::npos; end = raw_.find("\n\n", consumed_)) {
      std::istringstream lines(raw_.substr(consumed_, end - consumed_));
      consumed_ = end + 2;
      std::string line;
      StreamEvent message;
      bool hasData = false;
      while (std::getline(lines, line)) {
        // A message without an event line keeps an empty event name.
        if (line.rfind("event: ", 0) == 0) message.event = line.substr(7);
        if (line.rfind("data: ", 0) != 0) continue;
        // Several data lines are joined with newlines into one data text.
        if (hasData) message.data += "\n";
        message.data += line.substr(6);
        hasData = true;
      }
      // A message with no data line, such as a heartbeat comment, is skipped without being
      // returned.
      if (hasData) {
        page_.keep(message);
        return message;
      }
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Returns nothing once the deadline passes or the socket closes or fails.
    if (left.count() <= 0 || !fill(left)) return std::nullopt;
  }
}

HeldPorts::HeldPorts(int count) {
  // Below the range the system hands out for outgoing connections, which
  // tests with thousands of clients fill up.
  std::mt19937 random(std::random_device{}());
  // uniform_int_distribution includes both ends, so the last held port is at most 31999.
  std::uniform_int_distribution<int> base(20000, 32000 - count);
  for (int attempt = 0; attempt < 50 && !ok_; ++attempt) {
    // A block left unfinished by an earlier try is released before the next base is picked.
    release();
    first_ = base(random);
    for (int port = first_; port < first_ + count; ++port) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<uint16_t>(port));
      // With no address set, the zero address binds all interfaces; one busy port ends this try,
      // and up to 50 bases are tried.
      if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) ::close(fd);
        break;
      }
      fds_.push_back(fd);
    }
    // ok_ is true only when all count ports in the block are held.
    ok_ = static_cast<int>(fds_.size()) == count;
  }
}

HeldPorts::~HeldPorts() { release(); }

void HeldPorts::release() {
  for (int fd : fds_) ::close(fd);
  fds_.clear();
}

int freePort() {
  // Binding port 0 on loopback makes the system pick a free port, read back with getsockname.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

LiveServer::LiveServer() : LiveServer(Config{}) {}

LiveServer::LiveServer(Config config) : config_(std::move(config)) {
  // Without a given data directory the server gets its own temporary one, removed along with this
  // object.
  if (config_.dataDir) {
    dataDir_ = *config_.dataDir;
  } else {
    ownDir_.emplace();
    dataDir_ = ownDir_->path() / "data";
  }
  // The output file name uses the process id and a freshly picked port number so that servers
  // started together do not share one.
  outputFile_ = fs::temp_directory_path() /
                ("qintara-server-" + std::to_string(::getpid()) + "-" + std::to_string(freePort()) + ".out");
  start();
}

LiveServer::~LiveServer() {
  if (pid_ > 0 && running()) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  std::error_code ec;
  fs::remove(outputFile_, ec);
}

void LiveServer::start() {
  // The port asked for may differ from the one bound, so port_ is read from the banner below.
  const int wanted = freePort();
  std::vector<std::string> args = {QINTARA_BINARY, "-no-browser", "-port", std::to_string(wanted), "-data",
                                   dataDir_.string()};
  for (const auto& a : config_.extraArgs) args.push_back(a);
  pid_ = ::fork();
  if (pid_ == 0) {
    // The child sends stdout and stderr into the output file, which the parent reads to find the
    // banner.
    int out = ::open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    for (const auto& [name, value] : config_.env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The banner names the port actually bound.
  const std::string marker = "Teacher Console : http://127.0.0.1:";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string text = output();
    auto pos = text.find(marker);
    if (pos != std::string::npos) {
      // atoi stops at the first character after the digits of the port.
      port_ = std::atoi(text.c_str() + pos + marker.size());
      // The banner alone is not enough: start returns only once /api/health answers 200.
      if (httpRequest(port_, "GET", "/api/health").status == 200) return;
    }
    // A child that has already exited cannot start, so the loop stops and the error carries its
    // output.
    if (!running()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("server did not start: " + output());
}

std::string LiveServer::output() const {
  std::ifstream in(outputFile_, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

HttpResult LiveServer::get(const std::string& target, const HttpOptions& options) const {
  return httpRequest(port_, "GET", target, "", options);
}

HttpResult LiveServer::post(const std::string& target, const Json& body, const HttpOptions& options) const {
  // A string body is sent as it stands, so tests can send text that is not valid JSON; other
  // values are serialized.
  return httpRequest(port_, "POST", target, body.is_string() ? body.get<std::string>() : toJSONText(body), options);
}

std::string LiveServer::teacherToken() const {
  // The token is cached after the first success; an empty result is fetched again on the next
  // call.
  if (!teacherToken_.empty()) return teacherToken_;
  EventStream stream(port_, "/events?role=teacher");
  // The token is the csrf field of a document on the teacher event stream.
  auto doc = stream.waitFor([](const Json& j) { return j.contains("csrf"); });
  if (doc) teacherToken_ = (*doc)["csrf"].get<std::string>();
  return teacherToken_;
}

Json LiveServer::teacher(const Json& command) const {
  HttpOptions options;
  options.headers["X-CSRF-Token"] = teacherToken();
  return post("/api/teacher", command, options).json();
}

Json LiveServer::act(const Json& request) const { return post("/api/act", request).json(); }

bool LiveServer::running() const {
  if (pid_ <= 0) return false;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs; any other result counts as not
  // running.
  return ::waitpid(pid_, &status, WNOHANG) == 0;
}

int LiveServer::interrupt(std::chrono::milliseconds wait) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGINT);
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // pid_ is cleared only once the child is reaped, so the destructor then skips its kill.
      pid_ = -1;
      // A normal exit returns its code; death by a signal, like a wait that runs out, gives -1.
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

}  // namespace qintara::testing
