// The listening socket.
#include "listening_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace epd_http {
namespace {

// Connections that have completed their handshake but are not yet accepted wait in this queue; the
// kernel may cap it lower.
constexpr int kBacklog = 1024;

// `code` is an errno value the caller saved, not errno itself, which later calls may have changed.
std::string reason(const std::string &host, int port, int code)
{
    std::string text = "cannot listen on " + host + ":" + std::to_string(port);
    if (code == EADDRINUSE) {
        return text + ": the port is in use";
    }
    return text + ": " + std::strerror(code);
}

// Asks the kernel, since a requested port 0 is replaced by a real one at bind. The storage fits
// either family, and ports are kept in network byte order, hence ntohs.
int bound_to(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) return -1;
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
}

}  // namespace

int open_listening_socket(const std::string &host, int port, int &bound_port, std::string &error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        error = "cannot listen on " + host + ":" + service + " (is it an address of this machine?)";
        return -1;
    }
    // Only the first address found is tried. `a` points into the list, so the list is freed only
    // after bind.
    const addrinfo &a = *found;
    const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    const int one = 1;
    int code = fd < 0 ? errno : 0;
    // The chain stops at the first failing call, so errno is that call's; it is saved before
    // freeaddrinfo and close can overwrite it.
    if (code == 0 && (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
                      ::bind(fd, a.ai_addr, a.ai_addrlen) != 0 || ::listen(fd, kBacklog) != 0)) {
        code = errno;
    }
    ::freeaddrinfo(found);
    if (code != 0) {
        if (fd >= 0) ::close(fd);
        error = reason(host, port, code);
        return -1;
    }
    bound_port = bound_to(fd);
    return fd;
}

}  // namespace epd_http
