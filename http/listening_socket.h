// The server's listening socket, taken alone: SO_REUSEADDR (a restart need not wait for
// the last run's closing connections) but never SO_REUSEPORT, so a second server on a port in
// use is refused instead of sharing its connections at random.
#pragma once

#include <string>

namespace epd_http {

// A non-blocking listening socket on `host` (numeric or a name) and `port` (0: any free
// one, `bound_port` says which); -1 with the reason in `error`.
int open_listening_socket(const std::string &host, int port, int &bound_port, std::string &error);

}  // namespace epd_http
