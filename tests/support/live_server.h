// Test support: the real qintara binary on a free loopback port with a
// temporary data directory, and real HTTP and event-stream clients.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace qintara::testing {

// A fresh, empty folder under the system temp folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A whole-number member of a JSON object.
inline int intField(const Json& object, const char* key) { return object[key].get<int>(); }

// The bytes of a file; "" when it cannot be read.
std::string readFileText(const std::filesystem::path& path);

struct HttpResult {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;                            // decompressed when gzip
  Json json() const;                           // body parsed as JSON (null when it is not)
  std::string header(const std::string& lowerName) const;
};

struct HttpOptions {
  std::map<std::string, std::string> headers;
  std::string host = "127.0.0.1";
  std::chrono::milliseconds timeout{10000};
  // Makes the connection (a connected descriptor, or -1) instead of a
  // connection to `host` from here, e.g. from another network namespace.
  std::function<int()> connect;
};

HttpResult httpRequest(int port, const std::string& method, const std::string& target, const std::string& body = "",
                       const HttpOptions& options = {});

// One kept-alive HTTP/1.1 connection, as a browser keeps one beside a page's
// event stream: requests go one after another on it, each answer (with its
// Content-Length) read before the next.
class KeepAliveClient {
 public:
  // Takes over a connected descriptor (-1: not connected), such as one made
  // from another network namespace; `host` is sent in the Host header.
  KeepAliveClient(int fd, std::string host);
  ~KeepAliveClient();
  KeepAliveClient(KeepAliveClient&& other) noexcept;
  KeepAliveClient& operator=(KeepAliveClient&&) = delete;
  KeepAliveClient(const KeepAliveClient&) = delete;
  KeepAliveClient& operator=(const KeepAliveClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  // One request and its answer; status 0 when none came in time or the
  // server closed the connection (which is then closed here too).
  HttpResult request(const std::string& method, const std::string& target, const std::string& body = "",
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

 private:
  int fd_ = -1;
  std::string host_;
  std::string buffer_;  // bytes read beyond the last answer
};

// One message of an event stream as it came: its event name ("" for a plain
// message) and its data text.
struct StreamEvent {
  std::string event;
  std::string data;
};

// The view a page keeps from the messages of its stream: a plain message
// replaces it, a "patch" message assigns its keys into it and removes the
// keys named under "$drop", a "$board" patch of changed rows applies to the
// board of the version it names and a "$me" patch sets the changed fields of
// the company (a patch that does not fit the board or company held leaves no
// view: a page would open its stream anew); a patch before any whole view is
// ignored.
class PageView {
 public:
  void keep(const StreamEvent& message);
  const std::optional<Json>& view() const { return view_; }
  // How many "$board" patches were applied.
  int boardPatches() const { return boardPatches_; }
  // How many "$me" patches were applied.
  int companyPatches() const { return companyPatches_; }

 private:
  std::optional<Json> view_;
  std::optional<Json> boardVersion_;  // of the board in view_ when a "$board" patch made it
  int boardPatches_ = 0;
  int companyPatches_ = 0;
};

// An open event stream: connects, reads the response head, then yields
// messages as they arrive, keeping the view as a page does (PageView). A
// gzip body is inflated as its chunks arrive.
class EventStream {
 public:
  // `host` is the address to connect to (another interface than loopback
  // makes the server see a peer on the network).
  EventStream(int port, const std::string& target, const std::string& host = "127.0.0.1");
  // With the options' host (or connection) and extra request headers (such
  // as Accept-Encoding).
  EventStream(int port, const std::string& target, const HttpOptions& options);
  ~EventStream();
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  int status() const { return status_; }
  const std::map<std::string, std::string>& headers() const { return headers_; }
  // The next message as it came (and kept into the view), or nothing on
  // timeout or close. Raw lines such as "retry:" and ": hb" are kept in
  // rawText().
  std::optional<StreamEvent> nextEvent(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  // The view kept after the next message (its JSON text), or nothing on
  // timeout or close.
  std::optional<std::string> nextData(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  // The view kept after the next message whose predicate holds.
  template <class Pred>
  std::optional<Json> waitFor(Pred pred, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      auto data = nextData(left);
      if (!data) return std::nullopt;
      auto parsed = parseJSON(*data);
      if (parsed && pred(*parsed)) return *parsed;
    }
    return std::nullopt;
  }
  const std::string& rawText() const { return raw_; }
  // Bytes of the body as they came over the wire, chunk framing apart.
  size_t bodyBytes() const { return bodyBytes_; }
  // The view kept from the messages read so far.
  const std::optional<Json>& view() const { return page_.view(); }
  int boardPatches() const { return page_.boardPatches(); }
  int companyPatches() const { return page_.companyPatches(); }
  void close();

 private:
  bool fill(std::chrono::milliseconds timeout);
  void decode();
  struct Inflater;
  int fd_ = -1;
  int status_ = 0;
  std::map<std::string, std::string> headers_;
  std::string buffer_;   // bytes read and not yet decoded
  std::string raw_;      // decoded stream text
  size_t bodyBytes_ = 0;
  std::unique_ptr<Inflater> inflater_;  // for a gzip body
  size_t consumed_ = 0;  // end of the last message taken from raw_
  PageView page_;  // the view kept from the messages so far
};

// The real server binary, started on a free port with its own data folder.
class LiveServer {
 public:
  struct Config {
    std::vector<std::string> extraArgs;
    std::map<std::string, std::string> env;
    std::optional<std::filesystem::path> dataDir;  // default: a fresh temp folder
  };
  LiveServer();
  explicit LiveServer(Config config);
  ~LiveServer();
  LiveServer(const LiveServer&) = delete;
  LiveServer& operator=(const LiveServer&) = delete;

  int port() const { return port_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }
  std::string output() const;  // what the process wrote to stdout and stderr

  HttpResult get(const std::string& target, const HttpOptions& options = {}) const;
  HttpResult post(const std::string& target, const Json& body, const HttpOptions& options = {}) const;
  // The teacher console token, read from the teacher stream.
  std::string teacherToken() const;
  // POST /api/teacher with the token.
  Json teacher(const Json& command) const;
  // POST /api/act.
  Json act(const Json& request) const;

  // Sends SIGINT and waits; returns the exit status (-1 if it did not end).
  int interrupt(std::chrono::milliseconds wait = std::chrono::milliseconds(10000));
  bool running() const;

 private:
  void start();
  Config config_;
  std::optional<TempDir> ownDir_;
  std::filesystem::path dataDir_;
  std::filesystem::path outputFile_;
  int pid_ = -1;
  int port_ = 0;
  mutable std::string teacherToken_;
};

// A TCP port that nothing listens on right now.
int freePort();

// `count` consecutive TCP ports (below the ephemeral range) bound on all IPv4
// interfaces and not listening, so that no server can take them; let go on
// destruction.
class HeldPorts {
 public:
  explicit HeldPorts(int count);
  ~HeldPorts();
  HeldPorts(const HeldPorts&) = delete;
  HeldPorts& operator=(const HeldPorts&) = delete;
  bool ok() const { return ok_; }  // false when no such run of free ports was found
  int first() const { return first_; }

 private:
  void release();
  std::vector<int> fds_;
  int first_ = 0;
  bool ok_ = false;
};

}  // namespace qintara::testing
