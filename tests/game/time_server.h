// A network-time server on loopback for tests: every GET answers as the test chose, with a Date
// header of its choosing, without one, with status 500, or never (the request hangs until the
// server goes).
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace prismora::testing {

class TimeServer {
 public:
  enum class Mode { Date, NoHeader, Status500, Never };

  TimeServer() {
    server_.Get(R"(/.*)", [this](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      Mode mode;
      std::string date;
      size_t body = 0;
      {
        std::unique_lock<std::mutex> lock(mu_);
        mode = mode_;
        date = date_;
        body = body_;
        if (mode == Mode::Never) {
          cv_.wait(lock, [this] { return stopping_; });
          return;
        }
      }
      res.status = mode == Mode::Status500 ? 500 : 200;
      if (mode != Mode::NoHeader) res.set_header("Date", date);
      res.set_content(body ? std::string(body, 'x') : std::string("<html></html>"), "text/html");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TimeServer() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stopping_ = true;
    }
    cv_.notify_all();
    server_.stop();
    thread_.join();
  }
  TimeServer(const TimeServer&) = delete;
  TimeServer& operator=(const TimeServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // Answers 200 with this Date header value.
  void AnswerDate(std::string value) { Set(Mode::Date, std::move(value)); }
  void Answer(Mode mode, std::string value = "") { Set(mode, std::move(value)); }
  // The page's length (0: a short page).
  void BodySize(size_t n) {
    std::lock_guard<std::mutex> lock(mu_);
    body_ = n;
  }
  int requests() const { return requests_; }

 private:
  void Set(Mode m, std::string value) {
    std::lock_guard<std::mutex> lock(mu_);
    mode_ = m;
    date_ = std::move(value);
  }
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
  Mode mode_ = Mode::Date;
  std::string date_ = "Sun, 06 Nov 1994 08:49:37 GMT";
  size_t body_ = 0;
  std::atomic<int> requests_{0};
};

// Sets TZ for the life of the guard (POSIX zone texts such as "UTC0" or "XST-8" need no zone
// files) and puts the previous value back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

}  // namespace prismora::testing
