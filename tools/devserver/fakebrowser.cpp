// A stand-in for the system browser in tests and the offscreen demo: opens a
// page and follows its redirects (at most 8), as a browser would after the
// person approved the sign-in. Only http:// addresses.
//   fakebrowser [--state VALUE] URL
// --state replaces the `state` parameter of the last hop that carries one,
// to play an answer that does not belong to the sign-in.
#include <httplib.h>

#include <iostream>
#include <optional>
#include <regex>
#include <string>

namespace {

struct Address {
  std::string host;
  int port = 80;
  std::string target;
};

std::optional<Address> parse(const std::string& url) {
  static const std::regex re(R"(http://(\[[^\]]+\]|[^/:?#]+)(?::(\d+))?([^#]*))");
  std::smatch m;
  if (!std::regex_match(url, m, re)) return std::nullopt;
  Address a{m[1].str(), m[2].matched ? std::stoi(m[2].str()) : 80, m[3].str()};
  if (a.host.front() == '[') a.host = a.host.substr(1, a.host.size() - 2);
  if (a.target.empty()) a.target = "/";
  return a;
}

std::string replaceState(const std::string& url, const std::string& state) {
  static const std::regex re(R"(([?&]state=)[^&#]*)");
  return std::regex_replace(url, re, "$1" + httplib::detail::encode_query_param(state));
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> state;
  std::string url;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--state" && i + 1 < argc) state = argv[++i];
    else url = arg;
  }
  for (int hop = 0; hop < 8; ++hop) {
    auto a = parse(url);
    if (!a) {
      std::cerr << "fakebrowser: not an http address\n";
      return 2;
    }
    httplib::Client client(a->host, a->port);
    auto res = client.Get(a->target.c_str());
    if (!res) {
      std::cerr << "fakebrowser: no answer from " << a->host << ":" << a->port << "\n";
      return 1;
    }
    if (res->status < 300 || res->status >= 400 || !res->has_header("Location")) return res->status < 400 ? 0 : 1;
    url = res->get_header_value("Location");
    if (state && url.find("state=") != std::string::npos) url = replaceState(url, *state);
  }
  std::cerr << "fakebrowser: too many redirects\n";
  return 1;
}
