// Classroom load generator: seats K companies, opens N student event streams
// plus a teacher and a screen stream, and plays: every company acts as fast as
// the per-company rate limit allows with a mix of stage 1 and 2 actions, the
// teacher runs the period flow, and a probe broadcast every second measures how
// long a change takes to reach the last open stream. Health requests run
// alongside so action latency can be compared with a request that takes no
// lock.
//
//   qintara_loadgen --port P --companies K --streams N --seconds S
//
// Prints one JSON object with the figures on standard output.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "http/asio.h"
#include "types/json.h"

using namespace qintara;
using Clock = std::chrono::steady_clock;
using tcp = asio::ip::tcp;

namespace {

struct Config {
  int port = 8080;
  int companies = 20;
  int streams = 60;
  int seconds = 20;
};

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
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
    done(ok, ok ? res_.body() : std::string(), msSince(start_));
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
struct ProbeBook {
  std::mutex mutex;
  std::vector<std::string> texts;
  std::vector<Clock::time_point> sentAt, lastSeenAt;
  std::vector<int> seenBy;  // streams that have seen each probe
};

// An event stream that records when each probe text first arrives.
class Stream : public std::enable_shared_from_this<Stream> {
 public:
  Stream(asio::io_context& io, tcp::endpoint ep, std::string target, ProbeBook* probes)
      : socket_(io), ep_(ep), target_(std::move(target)), probes_(probes) {}

  void start() {
    socket_.async_connect(ep_, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->request_ = "GET " + self->target_ + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
      asio::async_write(self->socket_, asio::buffer(self->request_),
                        [self](beast::error_code ec2, size_t) {
                          if (!ec2) self->read();
                        });
    });
  }
  bool firstSeen() const { return messages_.load() > 0; }
  std::string firstPayload;  // written before the first message is counted

 private:
  void read() {
    socket_.async_read_some(asio::buffer(buf_), [self = shared_from_this()](beast::error_code ec, size_t n) {
      if (ec) return;
      self->pending_.append(self->buf_.data(), n);
      self->scan();
      self->read();
    });
  }
  void scan() {
    for (;;) {
      auto data = pending_.find("data: ");
      if (data == std::string::npos) {
        if (pending_.size() > 8) pending_.erase(0, pending_.size() - 8);
        return;
      }
      auto end = pending_.find("\n\n", data);
      if (end == std::string::npos) {
        pending_.erase(0, data);
        return;
      }
      std::string_view payload(pending_.data() + data + 6, end - data - 6);
      if (messages_.load() == 0) firstPayload = std::string(payload);
      ++messages_;
      std::lock_guard<std::mutex> guard(probes_->mutex);
      for (size_t k = next_; k < probes_->texts.size(); ++k) {
        if (payload.find(probes_->texts[k]) == std::string_view::npos) continue;
        for (size_t j = next_; j <= k; ++j) {
          probes_->lastSeenAt[j] = std::max(probes_->lastSeenAt[j], Clock::now());
          ++probes_->seenBy[j];
        }
        next_ = k + 1;
      }
      pending_.erase(0, end + 2);
    }
  }

  tcp::socket socket_;
  tcp::endpoint ep_;
  std::string target_, request_, pending_;
  std::array<char, 65536> buf_{};
  ProbeBook* probes_;
  size_t next_ = 0;  // first probe this stream has not seen
  std::atomic<size_t> messages_{0};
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

}  // namespace

int main(int argc, char** argv) {
  Config cfg;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i];
    int v = std::atoi(argv[i + 1]);
    if (k == "--port") cfg.port = v;
    else if (k == "--companies") cfg.companies = v;
    else if (k == "--streams") cfg.streams = v;
    else if (k == "--seconds") cfg.seconds = v;
  }
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
  }

  // Requests and streams run on separate threads, so that reading a thousand
  // streams never delays the timing of actions and health requests.
  asio::io_context io, streamIo;
  auto work = asio::make_work_guard(io);  // io waits for new requests between runs
  auto streamWork = asio::make_work_guard(streamIo);
  std::vector<std::thread> streamThreads;
  for (int i = 0; i < 3; ++i) streamThreads.emplace_back([&streamIo] { streamIo.run(); });
  tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(cfg.port));
  ProbeBook probes;

  // 1. Teacher stream first: its first document carries the console token.
  auto teacherStream = std::make_shared<Stream>(streamIo, ep, "/events?role=teacher", &probes);
  teacherStream->start();
  while (!teacherStream->firstSeen()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::string csrf;
  if (auto doc = parseJSON(teacherStream->firstPayload); doc && doc->contains("csrf"))
    csrf = (*doc)["csrf"].get<std::string>();
  auto teacherConn = std::make_shared<HttpConn>(io, ep);
  auto teacher = [&](Json cmd, HttpConn::Done done) {
    teacherConn->request(bhttp::verb::post, "/api/teacher", toJSONText(cmd), std::move(done), {{"X-CSRF-Token", csrf}});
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

  // 2. Seat the companies and open the first period.
  runSync([&](auto done) { teacher({{"cmd", "set_group_mode"}, {"groupMode", "mixed"}}, done); });
  std::vector<Company> companies(static_cast<size_t>(cfg.companies));
  for (int i = 0; i < cfg.companies; ++i) {
    auto conn = std::make_shared<HttpConn>(io, ep);
    Json reg = {{"action", "create_solo"}, {"personName", "学生" + std::to_string(i)},
                {"compName", "压测企业" + std::to_string(i)}, {"pin", "1234"}};
    std::string body = runSync([&](auto done) { conn->request(bhttp::verb::post, "/api/register", toJSONText(reg), done); });
    auto parsed = parseJSON(body);
    if (!parsed || !(*parsed).value("ok", false)) {
      std::cerr << "registration failed: " << body << "\n";
      return 1;
    }
    companies[static_cast<size_t>(i)] = {(*parsed)["token"].get<std::string>(), conn, 0};
  }
  runSync([&](auto done) { teacher({{"cmd", "next_period"}, {"force", true}}, done); });

  // 3. Streams: students spread over the companies, plus the screen.
  std::vector<std::shared_ptr<Stream>> streams;
  auto screen = std::make_shared<Stream>(streamIo, ep, "/events?role=screen", &probes);
  screen->start();
  streams.push_back(screen);
  streams.push_back(teacherStream);
  for (int i = 0; i < cfg.streams; ++i) {
    auto& c = companies[static_cast<size_t>(i % cfg.companies)];
    auto s = std::make_shared<Stream>(streamIo, ep, "/events?token=" + c.token, &probes);
    s->start();
    streams.push_back(s);
  }
  auto waitUntil = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < waitUntil) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bool all = std::all_of(streams.begin(), streams.end(), [](auto& s) { return s->firstSeen(); });
    if (all) break;
  }
  size_t connected = static_cast<size_t>(std::count_if(streams.begin(), streams.end(), [](auto& s) { return s->firstSeen(); }));

  // 4. Play.
  std::vector<double> actionMs, healthMs, fanoutMs, periodMs;
  size_t actionsOk = 0, actionsRefused = 0, actionErrors = 0;
  const auto end = Clock::now() + std::chrono::seconds(cfg.seconds);
  bool running = true;

  std::function<void(size_t)> act = [&](size_t i) {
    if (!running) return;
    auto& c = companies[i];
    Json req = actionMix()[c.step++ % actionMix().size()];
    req["token"] = c.token;
    auto sentAt = Clock::now();
    c.conn->request(bhttp::verb::post, "/api/act", toJSONText(req), [&, i, sentAt](bool ok, const std::string& body, double ms) {
      if (!ok) {
        ++actionErrors;
      } else {
        actionMs.push_back(ms);
        (body.find("\"ok\":true") != std::string::npos ? actionsOk : actionsRefused)++;
      }
      // The server accepts one action per company per 120 ms.
      auto next = sentAt + std::chrono::milliseconds(125);
      auto timer = std::make_shared<asio::steady_timer>(io, next);
      timer->async_wait([&, i, timer](beast::error_code) { act(i); });
    });
  };
  for (size_t i = 0; i < companies.size(); ++i) act(i);

  auto healthConn = std::make_shared<HttpConn>(io, ep);
  std::function<void()> health = [&] {
    if (!running) return;
    healthConn->request(bhttp::verb::get, "/api/health", "", [&](bool ok, const std::string&, double ms) {
      if (ok) healthMs.push_back(ms);
      auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(20));
      timer->async_wait([&, timer](beast::error_code) { health(); });
    });
  };
  health();

  // The teacher: a probe broadcast every second, a new period every 8 s.
  int tick = 0;
  std::function<void()> teacherLoop = [&] {
    if (!running) return;
    ++tick;
    if (tick % 8 == 0) {
      teacher({{"cmd", "next_period"}, {"force", true}}, [&](bool, const std::string&, double ms) { periodMs.push_back(ms); });
    } else {
      std::string text;
      {
        std::lock_guard<std::mutex> guard(probes.mutex);
        text = "probe-" + std::to_string(probes.texts.size()) + "-x";
        probes.texts.push_back(text);
        probes.sentAt.push_back(Clock::now());
        probes.lastSeenAt.push_back(Clock::time_point{});
        probes.seenBy.push_back(0);
      }
      teacher({{"cmd", "broadcast"}, {"text", text}}, [&](bool ok, const std::string& body, double) {
        if (!ok || body.find("\"ok\":true") == std::string::npos) std::cerr << "broadcast failed: " << body << "\n";
      });
    }
    auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::seconds(1));
    timer->async_wait([&, timer](beast::error_code) { teacherLoop(); });
  };
  auto teacherTimer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(500));
  teacherTimer->async_wait([&](beast::error_code) { teacherLoop(); });

  io.run_until(end);
  running = false;
  io.run_for(std::chrono::seconds(2));  // let the last probes arrive
  streamWork.reset();
  streamIo.stop();
  for (auto& t : streamThreads) t.join();

  size_t probesComplete = 0;
  for (size_t k = 0; k < probes.texts.size(); ++k) {
    // A probe counts only when every connected stream that shows broadcasts
    // (all but the teacher's) has seen it.
    if (probes.seenBy[k] < static_cast<int>(connected) - 1) continue;
    ++probesComplete;
    fanoutMs.push_back(std::chrono::duration<double, std::milli>(probes.lastSeenAt[k] - probes.sentAt[k]).count());
  }
  Json out = {
      {"companies", cfg.companies},
      {"streams", cfg.streams},
      {"streamsConnected", connected},
      {"seconds", cfg.seconds},
      {"actions", actionMs.size()},
      {"actionsAccepted", actionsOk},
      {"actionsRefused", actionsRefused},
      {"actionErrors", actionErrors},
      {"actionP50", percentile(actionMs, 50)},
      {"actionP99", percentile(actionMs, 99)},
      {"actionP999", percentile(actionMs, 99.9)},
      {"healthP50", percentile(healthMs, 50)},
      {"healthP99", percentile(healthMs, 99)},
      {"probes", probes.texts.size()},
      {"probesDelivered", probesComplete},
      {"fanoutP50", percentile(fanoutMs, 50)},
      {"fanoutP99", percentile(fanoutMs, 99)},
      {"nextPeriodMax", percentile(periodMs, 100)},
  };
  std::cout << out.dump() << std::endl;
  return 0;
}
