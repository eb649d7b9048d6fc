// The show's programme template: every time in it is written {{T+N}} or
// {{T-N}} (N whole seconds from the show's start) and becomes start+N in
// decimal; {{HOST}} becomes the server's base URL. Anything else passes
// unchanged.
#include <regex>
#include <string>

#include "devserver/devserver.hpp"

namespace devserver {

std::string DevServer::renderShow(std::string_view showTemplate, std::int64_t startEpoch,
                                  std::string_view host) {
  static const std::regex placeholder(R"(\{\{T([+-])([0-9]+)\}\})");
  std::string out;
  auto begin = std::regex_iterator<std::string_view::const_iterator>(showTemplate.begin(),
                                                                     showTemplate.end(), placeholder);
  auto last = showTemplate.begin();
  for (auto it = begin; it != decltype(begin)(); ++it) {
    const auto& m = *it;
    out.append(last, m[0].first);
    std::int64_t n = std::stoll(m[2].str());
    out += std::to_string(m[1].str() == "+" ? startEpoch + n : startEpoch - n);
    last = m[0].second;
  }
  out.append(last, showTemplate.end());
  if (!host.empty()) {
    const std::string_view mark = "{{HOST}}";
    for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + host.size()))
      out.replace(at, mark.size(), host);
  }
  return out;
}

}  // namespace devserver
