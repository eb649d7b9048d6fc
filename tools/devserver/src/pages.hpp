// The regions' web pages that the app opens in its web view.
#pragma once

namespace httplib {
class Server;
}

namespace devserver {

// GET /terms/<region>: the region's terms-and-conditions page (IL, AR, BR;
// MX reads the AR page); 404 for any other region.
void installPages(httplib::Server& http);

}  // namespace devserver
