// The loopback redirect listener.
#include "loopback.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

// Runs a small HTTP server on non-blocking sockets: open() binds it, dispatch() accepts and reads,
// and serve() answers a complete request and passes the callback's query to the handler. A request
// gathers in its connection over as many dispatch() calls as it needs. close() drops the socket,
// the connections and the handler together and raises generation_, by which dispatch() notices
// that its list is gone.
constexpr std::string_view kCallbackPath = "/callback";
// Counted per connection and tested after appending: 16384 bytes still pass, 16385 are refused.
constexpr std::size_t kMaxRequestBytes = 16 * 1024;

constexpr std::string_view kDonePage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Signed in</title></head>"
    "<body><p>You can close this window and go back to the app.</p></body></html>\n";

void answer(int fd, int status, std::string_view reason, std::string_view body) {
  std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
                      "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                      "Connection: close\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
  std::size_t sent = 0;
  while (sent < reply.size()) {
    // One call may take part of the reply, so the next starts at sent. MSG_NOSIGNAL makes a closed
    // peer an error return instead of a SIGPIPE.
    ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the browser went away; nothing to tell it
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

RedirectListener::~RedirectListener() { close(); }

bool RedirectListener::open(Handler handler, std::string* error) {
  close();
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname() below reads the choice back for redirectUri().
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // errno is read before ::close(), which could change it.
    if (error) *error = std::string("loopback listener: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  listenFd_ = fd;
  port_ = ntohs(addr.sin_port);
  handler_ = std::move(handler);
  return true;
}

void RedirectListener::close() {
  ++generation_;
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
  for (auto& c : connections_) ::close(c.fd);
  connections_.clear();
  handler_ = nullptr;
}

std::string RedirectListener::redirectUri() const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(kCallbackPath);
}

void RedirectListener::collectPollFds(std::vector<pollfd>& fds) const {
  if (listenFd_ >= 0) fds.push_back({listenFd_, POLLIN, 0});
  for (const auto& c : connections_) fds.push_back({c.fd, POLLIN, 0});
}

void RedirectListener::dispatch() {
  if (listenFd_ < 0) return;
  // Takes in the waiting connections until accept4() fails, as it does on a non-blocking socket
  // once the queue is empty.
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) break;
    connections_.push_back({fd, {}});
  }
  for (std::size_t i = 0; i < connections_.size() && listenFd_ >= 0;) {
    Connection& c = connections_[i];
    bool finished = false;
    char buffer[4096];
    for (;;) {
      ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        c.received.append(buffer, static_cast<std::size_t>(n));
        if (c.received.size() > kMaxRequestBytes) {
          answer(c.fd, 431, "Request Header Fields Too Large", "");
          finished = true;
          break;
        }
        continue;
      }
      if (n == 0) finished = true;  // the peer gave up before a whole request
      else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) finished = true;
      break;
    }
    if (!finished && c.received.find("\r\n\r\n") != std::string::npos) {
      // serve() may end in close(), which clears connections_ and leaves c dangling. A changed
      // generation means that neither may be touched again.
      unsigned generation = generation_;
      finished = serve(c);
      if (generation != generation_) return;  // the listener was closed (and maybe opened anew)
    }
    if (finished) {
      ::close(c.fd);
      // The next connection moves into position i, so i is not advanced.
      connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

bool RedirectListener::serve(Connection& c) {
  // "GET /callback?code=...&state=... HTTP/1.1"
  std::string_view head(c.received);
  head = head.substr(0, head.find("\r\n"));
  // For "GET /callback?code=ab&state=cd HTTP/1.1" sp1 is 3 and sp2 is 30; the target between them
  // has its '?' at 9.
  std::size_t sp1 = head.find(' ');
  std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : head.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || head.substr(0, sp1) != "GET") {
    answer(c.fd, 400, "Bad Request", "");
    return true;
  }
  std::string_view target = head.substr(sp1 + 1, sp2 - sp1 - 1);
  std::size_t q = target.find('?');
  if (target.substr(0, q) != kCallbackPath) {
    answer(c.fd, 404, "Not Found", "");
    return true;
  }
  // Decoded before the close() below, which frees the received text that target points into.
  oauth::Query query = oauth::decodeQuery(q == std::string_view::npos ? std::string_view{} : target.substr(q + 1));
  answer(c.fd, 200, "OK", kDonePage);
  // One shot: stop listening before the owner hears of it.
  Handler handler = std::move(handler_);
  int fd = c.fd;
  // With -1 stored, close() cannot hit this descriptor's number a second time when it walks
  // connections_.
  c.fd = -1;
  ::close(fd);
  close();
  if (handler) handler(query);
  return true;
}

}  // namespace engine
