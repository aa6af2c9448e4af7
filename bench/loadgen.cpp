// Classroom load generator: seats K companies (or uses the seats of a class
// written by qintara_big_class), opens N student event streams plus a teacher
// and a screen stream, and plays:
//   - every company acts as fast as the per-company rate limit allows with a
//     mix of stage 1 and 2 actions, or, with --one-actor, one company acts per
//     broadcast tick;
//   - the teacher sends a command about once a second at a random phase of the
//     broadcast tick: a probe broadcast that measures how long a change takes
//     to reach the last open stream; of every eight commands one opens the
//     market, one settles it and one starts a new period; with --slots a
//     save_slot a third of the way in and a load_slot at two thirds;
//   - health requests start on a schedule of their own (random gaps, a fresh
//     connection each), whether or not the earlier ones were answered, so a
//     stall of the server shows in every request that waited through it;
//   - with --storm, half way through every student stream drops and
//     reconnects at once, and the time to each stream's first view is taken.
// Streams ask for gzip as browsers do (with --plain they do not); bytes
// received are counted as they come over the wire. Before any of that, while
// the server is idle, 200 health requests one after the other (each on a
// fresh connection, like those during play) give the idle round trip that
// the latencies are divided by, so that a slower or busier machine cancels
// out of the ratios. A stream the server closes during play counts as dropped.
//
//   qintara_loadgen --port P --companies K --streams N --seconds S
//                   [--act-every MS] [--stats FILE] [--seated] [--one-actor] [--slots] [--storm] [--plain]
// --act-every: the gap between one company's actions (125 ms: just above the
// server's per-company limit). --stats: the server's figures file
// (QINTARA_LOAD_STATS), whose tick lines counted over the play give the view
// ticks a second.
//
// Prints one JSON object with the figures on standard output.
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "http/asio.h"
#include "base/json.h"

using namespace qintara;
using Clock = std::chrono::steady_clock;
using tcp = asio::ip::tcp;

namespace {

struct Config {
  int port = 8080;
  int companies = 20;
  int streams = 60;
  int seconds = 20;
  int actEveryMs = 125;
  std::string statsFile;  // the server's figures file, when given
  bool seated = false;    // the class already holds the companies, with bench tokens
  bool oneActor = false;  // one action per broadcast tick instead of every company at its limit
  bool slots = false;     // save_slot and load_slot during play
  bool storm = false;     // every student stream reconnects at once half way through
  bool gzip = true;       // streams ask for gzip, as browsers do; --plain: they do not
};

double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The view ticks the server has recorded in its figures file so far.
size_t viewTicksRecorded(const std::string& statsFile) {
  if (statsFile.empty()) return 0;
  std::ifstream in(statsFile);
  std::string line;
  size_t ticks = 0;
  while (std::getline(in, line)) ticks += line.rfind("tick ", 0) == 0;
  return ticks;
}

// Gives back the memory of a buffer that once held a big message, so that
// thousands of streams hold no more than their unread bytes.
void releaseSlack(std::string& buffer) {
  if (buffer.capacity() > 65536 && buffer.size() < buffer.capacity() / 4) buffer.shrink_to_fit();
}

// CPU time of this process so far (every thread), in seconds.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t idx = std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(v.size())));
  return v[idx];
}

// One keep-alive HTTP connection issuing one request at a time.
class HttpConn : public std::enable_shared_from_this<HttpConn> {
 public:
  using Done = std::function<void(bool ok, const std::string& body, double ms)>;
  HttpConn(asio::io_context& io, tcp::endpoint ep) : stream_(io), ep_(ep) {}

  void request(bhttp::verb verb, const std::string& target, std::string body, Done done,
               std::map<std::string, std::string> headers = {}) {
    req_ = {verb, target, 11};
    req_.set(bhttp::field::host, "127.0.0.1");
    req_.keep_alive(true);
    for (auto& [k, v] : headers) req_.set(k, v);
    if (verb == bhttp::verb::post) req_.set(bhttp::field::content_type, "application/json");
    req_.body() = std::move(body);
    req_.prepare_payload();
    done_ = std::move(done);
    start_ = Clock::now();
    if (!connected_) {
      stream_.async_connect(ep_, [self = shared_from_this()](beast::error_code ec) {
        if (ec) return self->finish(false);
        self->connected_ = true;
        self->write();
      });
    } else {
      write();
    }
  }

 private:
  void write() {
    bhttp::async_write(stream_, req_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->finish(false);
      self->res_ = {};
      bhttp::async_read(self->stream_, self->buffer_, self->res_, [self](beast::error_code ec2, size_t) {
        self->finish(!ec2);
      });
    });
  }
  void finish(bool ok) {
    if (!ok) {
      connected_ = false;
      beast::error_code ignored;
      stream_.socket().close(ignored);
    }
    auto done = std::move(done_);
    done(ok, ok ? res_.body() : std::string(), msBetween(start_, Clock::now()));
  }

  beast::tcp_stream stream_;
  tcp::endpoint ep_;
  bool connected_ = false;
  bhttp::request<bhttp::string_body> req_;
  bhttp::response<bhttp::string_body> res_;
  beast::flat_buffer buffer_;
  Done done_;
  Clock::time_point start_;
};

// Probe broadcasts: sent by the teacher loop, seen by the stream threads.
// Probe k carries the text "probe-<k>-x".
struct ProbeBook {
  std::mutex mutex;
  std::vector<Clock::time_point> sentAt, lastSeenAt;
  std::vector<int> seenBy;  // streams that have seen each probe
};

// The body of a gzip event stream, taken out of its chunks and inflated as
// the bytes arrive.
class GzipBody {
 public:
  GzipBody() { inflateInit2(&zs_, MAX_WBITS + 16); }
  ~GzipBody() { inflateEnd(&zs_); }
  GzipBody(const GzipBody&) = delete;
  GzipBody& operator=(const GzipBody&) = delete;

  // Takes the bytes read (the response head first); returns the text decoded.
  std::string feed(std::string_view bytes) {
    wire_ += bytes;
    std::string text;
    if (!inBody_) {
      const auto headEnd = wire_.find("\r\n\r\n");
      if (headEnd == std::string::npos) return text;
      wire_.erase(0, headEnd + 4);
      inBody_ = true;
    }
    for (;;) {
      const auto lineEnd = wire_.find("\r\n");
      const size_t size = lineEnd == std::string::npos ? 0 : std::strtoul(wire_.c_str(), nullptr, 16);
      if (lineEnd == std::string::npos || wire_.size() < lineEnd + 2 + size + 2) {
        releaseSlack(wire_);
        return text;
      }
      inflateInto(text, std::string_view(wire_).substr(lineEnd + 2, size));
      wire_.erase(0, lineEnd + 2 + size + 2);
    }
  }

 private:
  void inflateInto(std::string& text, std::string_view data) {
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs_.avail_in = static_cast<uInt>(data.size());
    char buf[65536];
    do {
      zs_.next_out = reinterpret_cast<Bytef*>(buf);
      zs_.avail_out = sizeof buf;
      const int rc = inflate(&zs_, Z_SYNC_FLUSH);
      text.append(buf, sizeof buf - zs_.avail_out);
      if (rc != Z_OK) return;
    } while (zs_.avail_in > 0 || zs_.avail_out == 0);
  }

  z_stream zs_{};
  bool inBody_ = false;
  std::string wire_;
};

// An event stream that records when its first message arrives and when each
// probe text first arrives. Whole views and patches alike carry the
// broadcast key only when it is there to be seen.
class Stream : public std::enable_shared_from_this<Stream> {
 public:
  Stream(asio::io_context& io, tcp::endpoint ep, std::string target, ProbeBook* probes, bool gzip)
      : socket_(io), ep_(ep), target_(std::move(target)), probes_(probes), gzip_(gzip) {}

  void start() {
    startedAt_ = Clock::now();
    body_ = gzip_ ? std::make_unique<GzipBody>() : nullptr;
    socket_.async_connect(ep_, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->request_ = "GET " + self->target_ + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n";
      if (self->gzip_) self->request_ += "Accept-Encoding: gzip\r\n";
      self->request_ += "\r\n";
      asio::async_write(self->socket_, asio::buffer(self->request_), [self](beast::error_code ec2, size_t) {
        if (!ec2) self->read();
      });
    });
  }
  // Drops the connection and opens a new one, as a page does after a network drop.
  void reconnect() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
      beast::error_code ignored;
      self->socket_.close(ignored);
      self->pending_.clear();
      self->firstAt_ = {};
      self->messages_ = 0;
      self->start();
    });
  }
  bool firstSeen() const { return messages_.load() > 0; }
  // Whether the server ended the stream (a read failed other than by our own close).
  bool dropped() const { return dropped_.load(); }
  // Time from (re)connecting to the first message; read after firstSeen().
  double firstViewMs() const { return msBetween(startedAt_, firstAt_); }
  bool keepFirstPayload = false;  // set before start() for the stream whose first message is read
  std::string firstPayload;       // written before the first message is counted, when kept
  uint64_t bytes() const { return bytes_.load(); }

 private:
  void read() {
    socket_.async_read_some(asio::buffer(buf_), [self = shared_from_this()](beast::error_code ec, size_t n) {
      if (ec) {
        if (ec != asio::error::operation_aborted) self->dropped_ = true;
        return;
      }
      self->bytes_ += n;  // as on the wire: compressed in a gzip stream
      if (self->body_) {
        self->pending_ += self->body_->feed(std::string_view(self->buf_.data(), n));
      } else {
        self->pending_.append(self->buf_.data(), n);
      }
      self->scan();
      self->read();
    });
  }
  void scan() {
    static const std::string kProbeKey = "\"broadcast\":\"probe-";
    for (;;) {
      auto data = pending_.find("data: ");
      if (data == std::string::npos) {
        if (pending_.size() > 8) pending_.erase(0, pending_.size() - 8);
        releaseSlack(pending_);
        return;
      }
      auto end = pending_.find("\n\n", data);
      if (end == std::string::npos) {
        pending_.erase(0, data);
        releaseSlack(pending_);
        return;
      }
      std::string_view payload(pending_.data() + data + 6, end - data - 6);
      if (messages_.load() == 0) {
        firstAt_ = Clock::now();
        if (keepFirstPayload) firstPayload = std::string(payload);
      }
      ++messages_;
      auto at = payload.find(kProbeKey);
      if (at != std::string_view::npos) {
        const size_t k = static_cast<size_t>(std::strtoul(payload.data() + at + kProbeKey.size(), nullptr, 10));
        std::lock_guard<std::mutex> guard(probes_->mutex);
        for (size_t j = next_; j <= k && j < probes_->sentAt.size(); ++j) {
          probes_->lastSeenAt[j] = std::max(probes_->lastSeenAt[j], Clock::now());
          ++probes_->seenBy[j];
        }
        next_ = std::max(next_, k + 1);
      }
      pending_.erase(0, end + 2);
    }
  }

  tcp::socket socket_;
  tcp::endpoint ep_;
  std::string target_, request_, pending_;
  std::array<char, 16384> buf_{};
  ProbeBook* probes_;
  const bool gzip_;
  std::unique_ptr<GzipBody> body_;  // in a gzip stream
  size_t next_ = 0;  // first probe this stream has not seen
  std::atomic<size_t> messages_{0};
  std::atomic<uint64_t> bytes_{0};
  std::atomic<bool> dropped_{false};
  Clock::time_point startedAt_, firstAt_;
};

struct Company {
  std::string token;
  std::shared_ptr<HttpConn> conn;
  size_t step = 0;
};

// A realistic mix: stage 1 financing, then stage 2 purchasing and production.
const std::vector<Json>& actionMix() {
  static const std::vector<Json> mix = {
      {{"action", "borrow_short"}, {"n", 1}},
      {{"action", "borrow_long"}, {"n", 1}, {"term", 2}},
      {{"action", "finish_stage1"}},
      {{"action", "buy_raw"}, {"strParam", "R1"}, {"n", 1}},
      {{"action", "buy_raw"}, {"strParam", "R2"}, {"n", 1}},
      {{"action", "produce"}, {"strParam", "P1"}, {"n", 1}},
      {{"action", "invest_rd"}, {"strParam", "P2"}},
      {{"action", "buy_raw"}, {"strParam", "R1"}, {"n", 2}},
  };
  return mix;
}

Config parseArgs(int argc, char** argv) {
  Config cfg;
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    auto value = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
    if (k == "--port") cfg.port = value();
    else if (k == "--companies") cfg.companies = value();
    else if (k == "--streams") cfg.streams = value();
    else if (k == "--seconds") cfg.seconds = value();
    else if (k == "--act-every") cfg.actEveryMs = std::max(1, value());
    else if (k == "--stats" && i + 1 < argc) cfg.statsFile = argv[++i];
    else if (k == "--seated") cfg.seated = true;
    else if (k == "--one-actor") cfg.oneActor = true;
    else if (k == "--slots") cfg.slots = true;
    else if (k == "--storm") cfg.storm = true;
    else if (k == "--plain") cfg.gzip = false;
  }
  return cfg;
}

}  // namespace

int main(int argc, char** argv) {
  const Config cfg = parseArgs(argc, argv);
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
  }
  std::mt19937_64 rng(20261216);

  // Requests and streams run on separate threads, so that reading thousands
  // of streams never delays the timing of actions and health requests.
  asio::io_context io, streamIo;
  auto work = asio::make_work_guard(io);
  auto streamWork = asio::make_work_guard(streamIo);
  std::vector<std::thread> streamThreads;
  for (int i = 0; i < 4; ++i) streamThreads.emplace_back([&streamIo] { streamIo.run(); });
  tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(cfg.port));
  ProbeBook probes;

  // 0. The idle round trip: health requests one at a time on an idle server.
  std::vector<double> idleMs;
  size_t idleErrors = 0;
  for (int i = 0; i < 200; ++i) {
    bool finished = false;
    auto conn = std::make_shared<HttpConn>(io, ep);
    conn->request(bhttp::verb::get, "/api/health", "", [&](bool ok, const std::string&, double ms) {
      finished = true;
      if (ok) idleMs.push_back(ms);
      else ++idleErrors;
    });
    while (!finished) io.run_one();
  }

  // 1. Teacher stream first: its first document carries the console token.
  auto teacherStream = std::make_shared<Stream>(streamIo, ep, "/events?role=teacher", &probes, cfg.gzip);
  teacherStream->keepFirstPayload = true;
  teacherStream->start();
  while (!teacherStream->firstSeen()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::string csrf;
  if (auto doc = parseJSON(teacherStream->firstPayload); doc && doc->contains("csrf"))
    csrf = (*doc)["csrf"].get<std::string>();
  // A connection per command: a slow command never holds up the next one.
  auto teacher = [&](Json cmd, HttpConn::Done done) {
    auto conn = std::make_shared<HttpConn>(io, ep);
    conn->request(bhttp::verb::post, "/api/teacher", toJSONText(cmd), std::move(done), {{"X-CSRF-Token", csrf}});
  };
  auto runSync = [&](auto&& start) {
    bool finished = false;
    std::string body;
    start([&](bool, const std::string& b, double) {
      finished = true;
      body = b;
    });
    while (!finished) io.run_one();
    return body;
  };

  // 2. Seat the companies and open the first period, unless the class
  //    already holds them.
  std::vector<Company> companies(static_cast<size_t>(cfg.companies));
  if (cfg.seated) {
    for (int i = 0; i < cfg.companies; ++i)
      companies[static_cast<size_t>(i)] = {"bench-" + std::to_string(i) + "-CEO", std::make_shared<HttpConn>(io, ep), 0};
  } else {
    runSync([&](auto done) { teacher({{"cmd", "set_group_mode"}, {"groupMode", "mixed"}}, done); });
    for (int i = 0; i < cfg.companies; ++i) {
      auto conn = std::make_shared<HttpConn>(io, ep);
      Json reg = {{"action", "create_solo"}, {"personName", "学生" + std::to_string(i)},
                  {"compName", "压测企业" + std::to_string(i)}, {"pin", "1234"}};
      std::string body = runSync([&](auto done) { conn->request(bhttp::verb::post, "/api/register", toJSONText(reg), done); });
      auto parsed = parseJSON(body);
      if (!parsed || !(*parsed).value("ok", false)) {
        std::cerr << "registration failed: " << body << "\n";
        std::exit(1);  // the stream threads are still running: end without joining them
      }
      companies[static_cast<size_t>(i)] = {(*parsed)["token"].get<std::string>(), conn, 0};
    }
    runSync([&](auto done) { teacher({{"cmd", "next_period"}, {"force", true}}, done); });
  }

  // 3. Streams: students spread over the companies, plus the screen.
  std::vector<std::shared_ptr<Stream>> streams, studentStreams;
  auto screen = std::make_shared<Stream>(streamIo, ep, "/events?role=screen", &probes, cfg.gzip);
  screen->start();
  streams.push_back(screen);
  streams.push_back(teacherStream);
  for (int i = 0; i < cfg.streams; ++i) {
    auto& c = companies[static_cast<size_t>(i % cfg.companies)];
    auto s = std::make_shared<Stream>(streamIo, ep, "/events?token=" + c.token, &probes, cfg.gzip);
    s->start();
    streams.push_back(s);
    studentStreams.push_back(s);
  }
  auto allSeen = [](const std::vector<std::shared_ptr<Stream>>& v) {
    return std::all_of(v.begin(), v.end(), [](auto& s) { return s->firstSeen(); });
  };
  for (auto until = Clock::now() + std::chrono::seconds(60); Clock::now() < until && !allSeen(streams);)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const size_t connected =
      static_cast<size_t>(std::count_if(streams.begin(), streams.end(), [](auto& s) { return s->firstSeen(); }));

  // 4. Play.
  struct TimedAction {
    Clock::time_point sentAt;
    double ms;
  };
  std::vector<TimedAction> actions;
  std::vector<double> healthMs;
  std::map<std::string, std::vector<double>> commandMs;
  size_t actionsOk = 0, actionsRefused = 0, actionErrors = 0, healthErrors = 0, commandsFailed = 0;
  const auto playStart = Clock::now();
  const double cpuAtStart = cpuSeconds();
  const size_t ticksAtStart = viewTicksRecorded(cfg.statsFile);
  uint64_t bytesAtStart = 0;
  for (auto& s : streams) bytesAtStart += s->bytes();
  const auto end = playStart + std::chrono::seconds(cfg.seconds);
  bool running = true;

  auto sendAction = [&](size_t i, std::function<void()> then) {
    auto& c = companies[i];
    Json req = actionMix()[c.step++ % actionMix().size()];
    req["token"] = c.token;
    auto sentAt = Clock::now();
    c.conn->request(bhttp::verb::post, "/api/act", toJSONText(req),
                    [&, sentAt, then = std::move(then)](bool ok, const std::string& body, double ms) {
                      if (!ok) {
                        ++actionErrors;
                      } else {
                        actions.push_back({sentAt, ms});
                        (body.find("\"ok\":true") != std::string::npos ? actionsOk : actionsRefused)++;
                      }
                      then();
                    });
  };
  auto after = [&](Clock::time_point at, std::function<void()> fn) {
    auto timer = std::make_shared<asio::steady_timer>(io, at);
    timer->async_wait([timer, fn = std::move(fn)](beast::error_code) { fn(); });
  };

  // One company acts per broadcast tick, the companies in turn; or every
  // company once per --act-every (by default as often as the server accepts:
  // one action per 120 ms).
  size_t turn = 0;
  std::function<void()> actOne = [&] {
    if (!running) return;
    const auto next = Clock::now() + std::chrono::milliseconds(200);
    sendAction(turn++ % companies.size(), [] {});
    after(next, actOne);
  };
  std::function<void(size_t)> act = [&](size_t i) {
    if (!running) return;
    const auto next = Clock::now() + std::chrono::milliseconds(cfg.actEveryMs);
    sendAction(i, [&, i, next] { after(next, [&, i] { act(i); }); });
  };
  if (cfg.oneActor) {
    actOne();
  } else {
    for (size_t i = 0; i < companies.size(); ++i) act(i);
  }

  // Health on its own schedule: gaps of 10 to 30 ms, a fresh connection each.
  std::uniform_int_distribution<int> healthGap(10, 30);
  std::function<void()> health = [&] {
    if (!running) return;
    auto conn = std::make_shared<HttpConn>(io, ep);
    conn->request(bhttp::verb::get, "/api/health", "", [&, conn](bool ok, const std::string&, double ms) {
      if (ok) healthMs.push_back(ms);
      else ++healthErrors;
    });
    after(Clock::now() + std::chrono::milliseconds(healthGap(rng)), health);
  };
  health();

  // The teacher: a command after gaps of 0.6 to 1.4 s, so it falls at every
  // phase of the 200 ms broadcast tick.
  std::uniform_int_distribution<int> teacherGap(600, 1400);
  int tick = 0;
  bool slotSaved = false, slotLoaded = false;
  auto timedCommand = [&](Json cmd) {
    const std::string name = cmd["cmd"];
    teacher(std::move(cmd), [&, name](bool ok, const std::string& body, double ms) {
      if (!ok || body.find("\"ok\":true") == std::string::npos) {
        ++commandsFailed;
        std::cerr << name << " failed: " << body << "\n";
      }
      commandMs[name].push_back(ms);
    });
  };
  std::function<void()> teacherLoop = [&] {
    if (!running) return;
    ++tick;
    const double elapsed = msBetween(playStart, Clock::now()) / 1000.0;
    if (cfg.slots && !slotSaved && elapsed > cfg.seconds / 3.0) {
      slotSaved = true;
      timedCommand({{"cmd", "save_slot"}, {"text", "压测存档"}});
    } else if (cfg.slots && !slotLoaded && elapsed > cfg.seconds * 2.0 / 3.0) {
      slotLoaded = true;
      timedCommand({{"cmd", "load_slot"}, {"text", "压测存档"}});
    } else if (tick % 8 == 0) {
      timedCommand({{"cmd", "next_period"}, {"force", true}});
    } else if (tick % 8 == 3) {
      timedCommand({{"cmd", "start_market"}, {"force", true}});
    } else if (tick % 8 == 5) {
      timedCommand({{"cmd", "settle_market"}, {"force", true}});
    } else {
      size_t k;
      {
        std::lock_guard<std::mutex> guard(probes.mutex);
        k = probes.sentAt.size();
        probes.sentAt.push_back(Clock::now());
        probes.lastSeenAt.push_back(Clock::time_point{});
        probes.seenBy.push_back(0);
      }
      timedCommand({{"cmd", "broadcast"}, {"text", "probe-" + std::to_string(k) + "-x"}});
    }
    after(Clock::now() + std::chrono::milliseconds(teacherGap(rng)), teacherLoop);
  };
  after(Clock::now() + std::chrono::milliseconds(teacherGap(rng)), teacherLoop);

  // The reconnect storm, half way through.
  Clock::time_point stormStart{}, stormEnd{};
  if (cfg.storm) {
    after(playStart + std::chrono::seconds(cfg.seconds) / 2, [&] {
      stormStart = Clock::now();
      for (auto& s : studentStreams) s->reconnect();
    });
  }

  io.run_until(end);
  running = false;
  const double clientCpuPct = 100 * (cpuSeconds() - cpuAtStart) / cfg.seconds;
  const size_t ticksAtEnd = viewTicksRecorded(cfg.statsFile);
  const size_t viewTicks = ticksAtEnd - std::min(ticksAtStart, ticksAtEnd);
  uint64_t bytesAtEnd = 0;
  for (auto& s : streams) bytesAtEnd += s->bytes();
  io.run_for(std::chrono::seconds(2));  // let the last probes and requests arrive

  std::vector<double> stormFirstMs;
  size_t stormSeen = 0;
  if (cfg.storm) {
    stormEnd = stormStart;
    for (auto& s : studentStreams) {
      if (!s->firstSeen()) continue;
      ++stormSeen;
      stormFirstMs.push_back(s->firstViewMs());
      stormEnd = std::max(stormEnd, stormStart + std::chrono::microseconds(static_cast<int64_t>(s->firstViewMs() * 1000)));
    }
  }
  const size_t dropped = static_cast<size_t>(
      std::count_if(streams.begin(), streams.end(), [](auto& s) { return s->firstSeen() && s->dropped(); }));
  streamWork.reset();
  streamIo.stop();
  for (auto& t : streamThreads) t.join();

  std::vector<double> fanoutMs, actionMs, stormActionMs;
  size_t probesComplete = 0;
  for (size_t k = 0; k < probes.sentAt.size(); ++k) {
    // A probe counts only when every connected stream that shows broadcasts
    // (all but the teacher's) has seen it.
    if (probes.seenBy[k] < static_cast<int>(connected) - 1) continue;
    ++probesComplete;
    fanoutMs.push_back(msBetween(probes.sentAt[k], probes.lastSeenAt[k]));
  }
  for (const auto& a : actions) {
    actionMs.push_back(a.ms);
    if (cfg.storm && a.sentAt >= stormStart && a.sentAt <= stormEnd) stormActionMs.push_back(a.ms);
  }
  uint64_t streamBytes = 0;
  for (auto& s : streams) streamBytes += s->bytes();
  Json commands = Json::object();
  for (auto& [name, ms] : commandMs)
    commands[name] = {{"count", ms.size()}, {"p50", percentile(ms, 50)}, {"max", percentile(ms, 100)}};
  std::vector<double> allCommands;
  for (auto& [name, ms] : commandMs) allCommands.insert(allCommands.end(), ms.begin(), ms.end());
  Json out = {
      {"companies", cfg.companies},
      {"streams", cfg.streams},
      {"streamsConnected", connected},
      {"seconds", cfg.seconds},
      {"actEveryMs", cfg.actEveryMs},
      {"idleP50", percentile(idleMs, 50)},
      {"idleP99", percentile(idleMs, 99)},
      {"idleErrors", idleErrors},
      {"streamsDropped", dropped},
      {"viewTicksPerSecond", static_cast<double>(viewTicks) / cfg.seconds},
      {"clientCpuPct", clientCpuPct},
      {"actions", actionMs.size()},
      {"actionsAccepted", actionsOk},
      {"actionsRefused", actionsRefused},
      {"actionErrors", actionErrors},
      {"actionP50", percentile(actionMs, 50)},
      {"actionP99", percentile(actionMs, 99)},
      {"actionP999", percentile(actionMs, 99.9)},
      {"health", healthMs.size()},
      {"healthErrors", healthErrors},
      {"healthP50", percentile(healthMs, 50)},
      {"healthP99", percentile(healthMs, 99)},
      {"healthMax", percentile(healthMs, 100)},
      {"probes", probes.sentAt.size()},
      {"probesDelivered", probesComplete},
      {"fanoutP50", percentile(fanoutMs, 50)},
      {"fanoutP99", percentile(fanoutMs, 99)},
      {"commandP99", percentile(allCommands, 99)},
      {"commandsFailed", commandsFailed},
      {"commands", commands},
      {"streamBytesReceived", streamBytes},
      {"playBytesPerSecond", static_cast<double>(bytesAtEnd - std::min(bytesAtEnd, bytesAtStart)) / cfg.seconds},
      {"stormStreams", cfg.storm ? studentStreams.size() : 0},
      {"stormSeen", stormSeen},
      {"stormFirstP50", percentile(stormFirstMs, 50)},
      {"stormFirstP99", percentile(stormFirstMs, 99)},
      {"stormFirstMax", percentile(stormFirstMs, 100)},
      {"stormActions", stormActionMs.size()},
      {"stormActionP99", percentile(stormActionMs, 99)},
  };
  std::cout << out.dump() << std::endl;
  return 0;
}
