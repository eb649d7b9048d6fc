// A game server on loopback that answers every request with one fixed text:
// for reply shapes the local server never sends. And the game-server client
// installed in a test host, pointed at a server.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "game/modules/jsonManager.hpp"
#include "support/host_fixture.hpp"

namespace testsupport {

class CannedGameServer {
 public:
  explicit CannedGameServer(std::string reply = {}) : reply_(std::move(reply)) {
    server_.set_keep_alive_max_count(1);  // stop() need not wait for idle connections
    server_.Post(R"(/api\.ashx)", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      res.set_content(reply_, "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    serving_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~CannedGameServer() {
    server_.stop();
    serving_.join();
  }
  CannedGameServer(const CannedGameServer&) = delete;
  CannedGameServer& operator=(const CannedGameServer&) = delete;

  void setReply(std::string text) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(text);
  }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  std::mutex mutex_;
  std::string reply_;
  int port_ = 0;
  std::thread serving_;
};

// The built client module copied into the host's documents and loaded, with
// hostName set to baseUrl.
inline std::shared_ptr<game::JsonManagerApi> loadJsonManager(HostFixture& f, const std::string& baseUrl) {
  f.install(std::filesystem::path(DEBUG_DOCS_DIR) / "modules/jsonManager.so", "modules/jsonManager.so");
  f.host->globals().hostName = baseUrl;
  return std::dynamic_pointer_cast<game::JsonManagerApi>(
      f.host->globals().deploy->runScript("modules/jsonManager.so", engine::BaseDir::Documents));
}

}  // namespace testsupport
