// The HTTP client's fake backend: no network at all. Every request and
// download waits, as an exchange, until its owner (a test, a benchmark)
// answers it with a reply or an error. It keeps the contract of the real
// client: the answer is delivered by the loop later, never inside the call
// that gives it nor inside the call that started the exchange; a download's
// file is in place when its listener runs; a cancelled exchange is never
// heard of again, even when its answer is already queued; a download that
// cannot start (read-only folder, a name that leaves its folder) fails
// through the loop. Downloads report Ended only, no Progress.
//
// The exchanges are kept in the order they were made, for the owner to read.
//
// Layer: core I/O, beside the libcurl backend.
#pragma once

#include <deque>
#include <string>

#include "engine/http.hpp"
#include "engine/lifetime.hpp"

namespace engine {

class FakeHttp : public Http {
 public:
  struct Exchange {
    HttpId id = 0;
    HttpRequest request;
    bool isDownload = false;
    BaseDir dir = BaseDir::Temporary;  // downloads
    std::string fileName;              // downloads
    bool answered = false;
    bool cancelled = false;
    bool waiting() const { return !answered && !cancelled; }
  };

  // The loop and the storage must outlive it.
  FakeHttp(Loop& loop, const Storage& storage);
  ~FakeHttp() override;

  HttpId request(HttpRequest request, HttpListener listener) override;
  HttpId download(HttpRequest request, BaseDir dir, std::string fileName, HttpListener listener) override;
  void cancel(HttpId id) override;

  // Every exchange made, oldest first.
  const std::deque<Exchange>& exchanges() const { return exchanges_; }
  const Exchange* find(HttpId id) const;
  int waitingCount() const;

  // Answers a waiting exchange with a reply of that status: a request's
  // reply text, or the bytes of a download's file. False (and nothing
  // delivered) when the exchange is unknown, answered or cancelled.
  bool reply(HttpId id, int status, std::string body, HttpHeaders headers = {});
  // Answers a waiting exchange with a transport error (no reply came).
  bool fail(HttpId id, std::string message = "Couldn't connect to server");

 private:
  Exchange* waitingExchange(HttpId id);
  void deliver(HttpId id, HttpEvent event);

  Loop& loop_;
  const Storage& storage_;
  HttpId nextId_ = 1;
  std::deque<Exchange> exchanges_;
  std::deque<HttpListener> listeners_;  // beside exchanges_; dropped once delivered or cancelled
  Lifetime life_;
};

}  // namespace engine
