// The local IP-geolocation service: GET /json answers like the public
// service, {"status":"success","countryCode":"IL",...}, or, with no country
// set, {"status":"fail",...} without a countryCode.
#include <nlohmann/json.hpp>

#include "bucket.hpp"
#include "transport.hpp"

namespace devserver {

// The handlers keep a pointer to this object, so it must stay in place for as long as the server
// answers requests.
void Geo::install(httplib::Server& http) {
  http.Get("/json", [this](const httplib::Request& req, httplib::Response& res) {
    std::optional<std::string> country;
    {
      std::lock_guard lock(mutex_);
      // Copied under the lock, so the reply is built without holding up a switch of country.
      country = country_;
    }
    nlohmann::ordered_json reply;
    if (country) {
      reply = {{"status", "success"}, {"countryCode", *country}, {"query", req.remote_addr}};
    } else {
      // The HTTP status stays 200 here; a client has to read the "status" field to see the
      // failure.
      reply = {{"status", "fail"}, {"message", "reserved range"}, {"query", req.remote_addr}};
    }
    res.set_content(reply.dump(), "application/json");
  });
  http.Post("/admin/geo", [this](const httplib::Request& req, httplib::Response& res) {
    if (!isLoopback(req.remote_addr)) {
      res.status = 403;
      return;
    }
    auto j = nlohmann::json::parse(req.body, nullptr, false);
    // The key must be present: {"country": null} clears the country, while {} gets a 400.
    if (j.is_discarded() || !j.is_object() || !j.contains("country") ||
        !(j["country"].is_string() || j["country"].is_null())) {
      res.status = 400;
      res.set_content("expected {\"country\": \"IL\"} or {\"country\": null}\n", "text/plain");
      return;
    }
    // setCountry takes the mutex itself, so this handler must not hold it here.
    setCountry(j["country"].is_null() ? std::nullopt : std::optional<std::string>(j["country"].get<std::string>()));
    res.set_content("ok\n", "text/plain");
  });
}

void Geo::setCountry(std::optional<std::string> country) {
  std::lock_guard lock(mutex_);
  country_ = std::move(country);
}

}  // namespace devserver
