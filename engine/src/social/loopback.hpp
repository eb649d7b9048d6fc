// The one-shot redirect listener of a desktop login: a socket on 127.0.0.1 with
// a port the system picks, waiting for the browser to come back to
// "/callback" with the provider's answer in the query. It answers the page,
// reports the query once and stops listening; other paths get 404 and the
// listener goes on waiting. Driven by its owner's loop source.
#pragma once

#include <poll.h>

#include <functional>
#include <string>
#include <vector>

#include "oauth.hpp"

namespace engine {

class RedirectListener {
 public:
  using Handler = std::function<void(const oauth::Query&)>;
  RedirectListener() = default;
  ~RedirectListener();
  RedirectListener(const RedirectListener&) = delete;
  RedirectListener& operator=(const RedirectListener&) = delete;

  // Binds and listens; false (with the reason) when the socket cannot be made.
  bool open(Handler handler, std::string* error);
  void close();
  bool isOpen() const { return listenFd_ >= 0; }
  // "http://127.0.0.1:<port>/callback"
  std::string redirectUri() const;

  bool busy() const { return !connections_.empty(); }
  void collectPollFds(std::vector<pollfd>& fds) const;
  void dispatch();

 private:
  struct Connection {
    int fd = -1;
    std::string received;
  };
  // True when the request is complete (answered and closed).
  bool serve(Connection& c);

  int listenFd_ = -1;
  unsigned generation_ = 0;  // one more at every close()
  int port_ = 0;
  Handler handler_;
  std::vector<Connection> connections_;
};

}  // namespace engine
