// Pieces of the server's transport that each service of the local stack uses.
#pragma once

#include <map>
#include <string>

namespace devserver {

// The descriptor of the connection between the server's port and the
// client's, or -1 (httplib gives a handler no hold on its socket).
int connectionDescriptor(int localPort, int remotePort);
// Ends that connection without a reply; false when it cannot be found.
bool closeConnection(int localPort, int remotePort);
bool isLoopback(const std::string& addr);

// One use of the switches set for a name: the switches as set, with `drop`
// 1 while drops are left (and one of them used up), else 0.
template <class Switches>
Switches takeOneUse(std::map<std::string, Switches>& all, const std::string& name) {
  auto it = all.find(name);
  if (it == all.end()) return {};
  Switches use = it->second;
  use.drop = 0;
  if (it->second.drop > 0) {
    --it->second.drop;
    use.drop = 1;
  }
  return use;
}

}  // namespace devserver
