// The fake HTTP backend: exchanges wait for their owner's answer, which the
// loop delivers later. Each delivery carries the client's lifetime token and
// checks, when it runs, that its exchange was not cancelled meanwhile.
#include "engine/fake_http.hpp"

#include "engine/loop.hpp"

namespace engine {

FakeHttp::FakeHttp(Loop& loop, const Storage& storage) : loop_(loop), storage_(storage) {}

FakeHttp::~FakeHttp() = default;

HttpId FakeHttp::request(HttpRequest request, HttpListener listener) {
  HttpId id = nextId_++;
  // The two containers grow together, so the id indexes both at id - 1. Entries are never removed,
  // even on cancel, because that would shift the later ids.
  exchanges_.push_back({id, std::move(request), false, BaseDir::Temporary, {}});
  listeners_.push_back(std::move(listener));
  return id;
}

HttpId FakeHttp::download(HttpRequest request, BaseDir dir, std::string fileName, HttpListener listener) {
  HttpId id = nextId_++;
  exchanges_.push_back({id, std::move(request), true, dir, fileName});
  listeners_.push_back(std::move(listener));
  // A refused download already has its id and exchange, so it is answered through fail() and the
  // listener hears of it from the loop, after the caller has received the id.
  std::string error;
  if (dir == BaseDir::Resource)
    error = "the resources folder is read-only: " + fileName;
  else if (fileName.empty() || !storage_.pathFor(dir, fileName))
    error = "download file name leaves its folder: " + fileName;
  if (!error.empty()) fail(id, std::move(error));
  return id;
}

void FakeHttp::cancel(HttpId id) {
  if (id < 1 || id >= nextId_) return;
  std::size_t i = id - 1;  // ids are positions + 1
  if (exchanges_[i].cancelled) return;
  exchanges_[i].cancelled = true;
  // Dropping the listener frees what it captured. The exchange record stays, and a delivery
  // already posted finds it cancelled.
  listeners_[i] = nullptr;
}

const FakeHttp::Exchange* FakeHttp::find(HttpId id) const {
  return id >= 1 && id < nextId_ ? &exchanges_[id - 1] : nullptr;
}

int FakeHttp::waitingCount() const {
  int n = 0;
  for (const auto& e : exchanges_) n += e.waiting();
  return n;
}

FakeHttp::Exchange* FakeHttp::waitingExchange(HttpId id) {
  if (id < 1 || id >= nextId_) return nullptr;
  Exchange& e = exchanges_[id - 1];
  return e.waiting() ? &e : nullptr;
}

bool FakeHttp::reply(HttpId id, int status, std::string body, HttpHeaders headers) {
  Exchange* e = waitingExchange(id);
  if (!e) return false;
  HttpEvent ev;
  ev.status = status;
  ev.responseHeaders = std::move(headers);
  ev.bytesTransferred = static_cast<std::int64_t>(body.size());
  ev.bytesEstimated = ev.bytesTransferred;
  // A download's body goes to its file and leaves response empty. If the write fails, the event
  // becomes an error that still carries the status, and reply() still returns true because the
  // exchange was answered.
  if (!e->isDownload) {
    ev.response = std::move(body);
  } else if (!storage_.write(e->dir, e->fileName, body)) {
    ev.isError = true;
    ev.errorMessage = "cannot store " + e->fileName;
  }
  deliver(id, std::move(ev));
  return true;
}

bool FakeHttp::fail(HttpId id, std::string message) {
  if (!waitingExchange(id)) return false;
  HttpEvent ev;
  ev.isError = true;
  ev.errorMessage = std::move(message);
  deliver(id, std::move(ev));
  return true;
}

void FakeHttp::deliver(HttpId id, HttpEvent event) {
  // Set at once rather than in the posted task, so the exchange counts as answered while its
  // delivery is still queued.
  exchanges_[id - 1].answered = true;
  loop_.post([this, life = life_.token(), id, event = std::move(event)] {
    if (!life) return;
    // The listener is moved to a local before it runs, because it may start another request and so
    // append to listeners_ during its own call.
    HttpListener listener = std::move(listeners_[id - 1]);
    listeners_[id - 1] = nullptr;
    if (listener && !exchanges_[id - 1].cancelled) listener(event);
  });
}

}  // namespace engine
