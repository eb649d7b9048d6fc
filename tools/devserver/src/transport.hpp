// Pieces of the server's transport that each service of the local stack uses.
#pragma once

#include <string>

namespace devserver {

// The descriptor of the connection between the server's port and the
// client's, or -1 (httplib gives a handler no hold on its socket).
int connectionDescriptor(int localPort, int remotePort);
bool isLoopback(const std::string& addr);

}  // namespace devserver
