// A bare HTTP/1.1 peer on loopback for transport tests: it reads each request
// whole (head and Content-Length body), logs it, and then either writes the
// reply that the test's answer function gives, keeping the connection open
// for the next request, or closes the connection without a word. That is how
// a server that dies after reading a request looks to a client whose pool
// holds the connection.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class RawHttpServer {
 public:
  struct Request {
    std::string line;  // "POST /api.ashx?method=x HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;
    int connection = 0;  // the how-manieth connection it came on, from 1
    const std::string* header(const std::string& lowerName) const {
      for (const auto& [n, v] : headers)
        if (n == lowerName) return &v;
      return nullptr;
    }
  };
  // The whole reply to write, or nothing to close the connection unanswered.
  using Answer = std::function<std::optional<std::string>(const Request&)>;

  static std::string reply(int status, const std::string& body, const std::string& extraHeaders = "") {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           extraHeaders + "\r\n" + body;
  }

  explicit RawHttpServer(Answer answer) : answer_(std::move(answer)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 16);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::pipe(wake_);
    thread_ = std::thread([this] { serve(); });
  }
  ~RawHttpServer() {
    char c = 0;
    (void)!::write(wake_[1], &c, 1);
    thread_.join();
    for (auto& [fd, buf] : conns_) ::close(fd);
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
  }
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  int connections() const { return accepted_; }

 private:
  struct Conn {
    std::string in;
    int number = 0;
  };

  void serve() {
    for (;;) {
      std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
      for (const auto& [fd, c] : conns_) fds.push_back({fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) return;
      if (fds[1].revents & POLLIN) {
        int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) conns_[fd].number = ++accepted_;
      }
      for (std::size_t i = 2; i < fds.size(); ++i)
        if (fds[i].revents) readFrom(fds[i].fd);
    }
  }

  void readFrom(int fd) {
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return drop(fd);
    Conn& c = conns_[fd];
    c.in.append(buf, static_cast<std::size_t>(n));
    for (;;) {
      auto end = c.in.find("\r\n\r\n");
      if (end == std::string::npos) return;
      Request r;
      r.connection = c.number;
      std::size_t at = c.in.find("\r\n");
      r.line = c.in.substr(0, at);
      std::size_t length = 0;
      while (at < end) {
        std::size_t next = c.in.find("\r\n", at + 2);
        std::string h = c.in.substr(at + 2, next - at - 2);
        at = next;
        auto colon = h.find(':');
        if (colon == std::string::npos) continue;
        std::string name = h.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
        std::string value = h.substr(h.find_first_not_of(' ', colon + 1) == std::string::npos
                                         ? h.size()
                                         : h.find_first_not_of(' ', colon + 1));
        if (name == "content-length") length = std::stoul(value);
        r.headers.emplace_back(name, value);
      }
      if (c.in.size() < end + 4 + length) return;
      r.body = c.in.substr(end + 4, length);
      c.in.erase(0, end + 4 + length);
      {
        std::lock_guard lock(mutex_);
        log_.push_back(r);
      }
      auto out = answer_(r);
      if (!out) return drop(fd);
      (void)!::send(fd, out->data(), out->size(), MSG_NOSIGNAL);
    }
  }

  void drop(int fd) {
    ::close(fd);
    conns_.erase(fd);
  }

  Answer answer_;
  int listen_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::map<int, Conn> conns_;
  std::atomic<int> accepted_{0};
  mutable std::mutex mutex_;
  std::vector<Request> log_;
  std::thread thread_;
};

}  // namespace testsupport
