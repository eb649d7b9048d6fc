// The game server's methods: one envelope in, one reply out. The transport
// (faults, logging, threads) is the server's; this part only answers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "store.hpp"

namespace devserver {

struct ApiReply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
};

struct GameApiContext {
  Store& store;
  std::int64_t now;  // epoch seconds
  std::function<std::optional<std::string>()> programme;  // nothing when no show is loaded
};

ApiReply handleGameApi(const std::string& method, const std::string& body, GameApiContext& ctx);

// The older methods (riddles, details, votes, versus, challenges), given the
// request's header; nothing for a method they do not know.
std::optional<ApiReply> handleOlderApi(const std::string& method, const nlohmann::json& header,
                                       GameApiContext& ctx);

}  // namespace devserver
