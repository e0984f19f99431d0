// The server's loop over libmicrohttpd, driven from outside (its epoll descriptor inside
// ours): connections are accepted here and handed over, so that the bounds on how many there
// are and how long a request may take are this file's, not the library's.
#include "http_server.h"

#include <microhttpd.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "listening_socket.h"

namespace epd_http {
namespace {

using Clock = std::chrono::steady_clock;

// The deadlines are looked at this often: a late request ends within this of its deadline.
constexpr int kSweepMs = 250;
// The most that read_stream is asked for in one call; a longer event text goes out over several
// calls.
constexpr size_t kStreamBlock = 16 * 1024;
// Accepted at a time before the library runs, so that connections given way to are closed
// before the next are taken.
constexpr int kAcceptsPerTurn = 64;
// Room in the library's own count for those given way to but not yet closed.
constexpr size_t kClosingRoom = kAcceptsPerTurn;
// Descriptors kept for what is not a connection: files read, the loop's own.
constexpr size_t kSpareDescriptors = 64;
// The mark of a request that came when too many answers were being sent.
constexpr char kBusy = 0;

// Measured on the steady clock, so setting the system time neither ends a request early nor keeps
// one alive.
long long ms_since(Clock::time_point then)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then).count();
}

// The descriptor is the key of connections_. Without connection info the result is -1, which
// accept_all never stores, so the callers' lookups simply find nothing.
int fd_of(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    return info ? info->connect_fd : -1;
}

// The body is copied into the response, so a temporary Reply may be passed. MHD_NO, for no memory
// or a refused response, goes back through answer() and makes the library close the connection.
MHD_Result queue(MHD_Connection *connection, const Reply &reply,
                 const std::vector<std::pair<std::string, std::string>> &defaults)
{
    MHD_Response *response = MHD_create_response_from_buffer(reply.body.size(), const_cast<char *>(reply.body.data()),
                                                             MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    for (const auto &h : defaults) MHD_add_response_header(response, h.first.c_str(), h.second.c_str());
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.type.c_str());
    for (const auto &h : reply.headers) MHD_add_response_header(response, h.first.c_str(), h.second.c_str());
    const MHD_Result queued = MHD_queue_response(connection, unsigned(reply.status), response);
    // This gives up only our own reference: a queued response keeps another until it has been
    // sent.
    MHD_destroy_response(response);
    return queued;
}

}  // namespace

Reply text_reply(int status, const std::string &line) { return Reply{status, "text/plain; charset=utf-8", line + "\n", {}}; }

// An open event stream: what is still to be sent of the feed's last text.
struct HttpServer::Stream {
    HttpServer *server;
    MHD_Connection *connection;
    std::unique_ptr<EventFeed> feed;
    // Bytes from `sent` to the end are still to go; when `sent` equals the size, the feed is asked
    // for its next text.
    std::string pending;
    size_t sent = 0;
    // Set just before the library suspends the connection and cleared on resuming, so that only
    // suspended connections are resumed.
    bool suspended = false;
    Clock::time_point last_write = Clock::now();
};

// libmicrohttpd's callbacks, which see the server's private parts.
struct Glue {
    static MHD_Result answer(void *cls, MHD_Connection *connection, const char *url, const char *method,
                             const char *, const char *, size_t *upload_size, void **request)
    {
        auto *server = static_cast<HttpServer *>(cls);
        // The first call for a request only marks it and returns without an answer; the library
        // then calls again. The mark is an address that is compared, never read. With a bound of
        // 8, a request that finds 7 in progress is served and one that finds 8 is marked busy.
        if (*request == nullptr) {  // the headers are in: the deadline no longer applies
            *request = server->answering_ < server->bounds_.answers ? static_cast<void *>(server) : const_cast<char *>(&kBusy);
            // A request marked busy is counted too, since it also needs an answer sent. in_request
            // ensures that each request is added once and taken off once, in completed or
            // connection_event.
            const auto it = server->connections_.find(fd_of(connection));
            if (it != server->connections_.end() && !it->second.in_request) {
                it->second.in_request = true;
                server->answering_++;
            }
            return MHD_YES;
        }
        if (*upload_size != 0) {
            *upload_size = 0;  // a body is not read, only answered
            return MHD_YES;
        }
        // Only here, once any body has been discarded, is the busy answer queued.
        if (*request == &kBusy) return queue(connection, text_reply(503, "busy: try again soon"), server->default_headers_);
        if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0) {
            Reply reply = text_reply(405, "only GET and HEAD");
            reply.headers.emplace_back("Allow", "GET, HEAD");
            return queue(connection, reply, server->default_headers_);
        }
        return route(*server, connection, url);
    }

    // Exact paths win over feeds, and feeds over prefixes. Prefixes are tried in the order they
    // were registered, and the first that fits answers.
    static MHD_Result route(HttpServer &server, MHD_Connection *connection, const std::string &url)
    {
        const auto exact = server.exact_.find(url);
        if (exact != server.exact_.end()) return queue(connection, exact->second(), server.default_headers_);
        const auto feed = server.feeds_.find(url);
        if (feed != server.feeds_.end()) return open_stream(server, connection, feed->second);
        for (const auto &under : server.under_) {
            const std::string &prefix = under.first;
            // The rest must be one non-empty name without a slash: under "/img/", "/img/a.png"
            // passes "a.png" to the handler, while "/img/" and "/img/a/b" do not match.
            if (url.size() > prefix.size() && url.compare(0, prefix.size(), prefix) == 0 &&
                url.find('/', prefix.size()) == std::string::npos) {
                return queue(connection, under.second(url.substr(prefix.size())), server.default_headers_);
            }
        }
        return queue(connection, text_reply(404, "not here"), server.default_headers_);
    }

    static MHD_Result open_stream(HttpServer &server, MHD_Connection *connection, const HttpServer::FeedMaker &make)
    {
        if (server.streams_.size() >= server.bounds_.streams) {
            return queue(connection, text_reply(503, "too many pages follow this already"), server.default_headers_);
        }
        // Once the response exists it owns the stream, and free_stream deletes it when the
        // response is released.
        auto *stream = new HttpServer::Stream{&server, connection, make(), {}, 0, false, Clock::now()};
        MHD_Response *response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kStreamBlock, &read_stream,
                                                                   stream, &free_stream);
        if (!response) {
            // No response means that free_stream will never be called, so the stream is deleted
            // here; it is not yet in streams_.
            delete stream;
            return MHD_NO;
        }
        server.streams_.push_back(stream);
        for (const auto &h : server.default_headers_) MHD_add_response_header(response, h.first.c_str(), h.second.c_str());
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/event-stream");
        MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
        const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
        // If queueing failed, this was the last reference, and free_stream takes the stream out of
        // streams_ again.
        MHD_destroy_response(response);
        return queued;
    }

    // Called whenever the library can send more. The position argument is ignored because the
    // stream keeps its own place in `pending`.
    static ssize_t read_stream(void *cls, uint64_t, char *buffer, size_t most)
    {
        auto *stream = static_cast<HttpServer::Stream *>(cls);
        if (stream->server->stopping_) return MHD_CONTENT_READER_END_OF_STREAM;
        if (stream->sent == stream->pending.size()) {
            stream->pending = stream->feed->next();
            stream->sent = 0;
            // An event-stream line that starts with a colon is a comment, which the reader
            // ignores; it only shows that the connection is alive. Real events also reset
            // last_write, so a busy stream gets none.
            if (stream->pending.empty() && ms_since(stream->last_write) >= stream->server->bounds_.stream_keep_alive_ms) {
                stream->pending = ": still here\n\n";
            }
        }
        if (stream->pending.empty()) {
            // Nothing to say: out of the loop until notify() or the next keep-alive.
            stream->suspended = true;
            MHD_suspend_connection(stream->connection);
            // Zero means no data yet, not the end. Without the suspension the library would ask
            // again at once and the loop would spin.
            return 0;
        }
        // With 40000 bytes pending and room for 16384 per call, three calls send 16384, 16384 and
        // 7232.
        const size_t n = std::min(most, stream->pending.size() - stream->sent);
        std::memcpy(buffer, stream->pending.data() + stream->sent, n);
        stream->sent += n;
        stream->last_write = Clock::now();
        return ssize_t(n);
    }

    static void free_stream(void *cls)
    {
        auto *stream = static_cast<HttpServer::Stream *>(cls);
        auto &streams = stream->server->streams_;
        // The pointer must leave the list before the delete, or wake_streams and the destructor
        // would use freed memory.
        streams.erase(std::remove(streams.begin(), streams.end(), stream), streams.end());
        delete stream;
    }

    // An answer is done: a kept-alive connection waits for its next request's headers.
    static void completed(void *cls, MHD_Connection *connection, void **, MHD_RequestTerminationCode)
    {
        auto *server = static_cast<HttpServer *>(cls);
        const auto it = server->connections_.find(fd_of(connection));
        if (it == server->connections_.end()) return;
        if (it->second.in_request) server->answering_--;
        it->second.in_request = false;
        // The header deadline starts afresh here, so it also limits how long an idle kept-alive
        // connection may stay.
        it->second.waiting_since = Clock::now();
    }

    static void connection_event(void *cls, MHD_Connection *connection, void **, MHD_ConnectionNotificationCode code)
    {
        // The start of a connection needs nothing: accept_all has already entered it.
        if (code != MHD_CONNECTION_NOTIFY_CLOSED) return;
        auto *server = static_cast<HttpServer *>(cls);
        const auto it = server->connections_.find(fd_of(connection));
        if (it == server->connections_.end()) return;
        // Needed only if the connection closes while its request is still counted; after
        // completed() the flag is clear and nothing is subtracted twice.
        if (it->second.in_request) server->answering_--;
        server->connections_.erase(it);
    }
};

HttpServer::HttpServer(Bounds bounds) : bounds_(bounds), most_connections_(bounds.connections) {}

HttpServer::~HttpServer()
{
    stopping_ = true;  // a stream the library still asks ends
    if (daemon_) {
        for (Stream *stream : streams_) {
            // The library requires suspended connections to be resumed before its daemon is
            // stopped.
            if (stream->suspended) MHD_resume_connection(stream->connection);
        }
        // Stopping runs the remaining callbacks, which still use connections_ and streams_, so it
        // has to happen while the members are alive.
        MHD_stop_daemon(daemon_);
    }
    for (int fd : {listen_fd_, wake_fd_, epoll_fd_}) {
        if (fd >= 0) ::close(fd);
    }
}

void HttpServer::get(const std::string &path, Handler handler) { exact_[path] = std::move(handler); }

void HttpServer::get_under(const std::string &prefix, NameHandler handler)
{
    under_.emplace_back(prefix, std::move(handler));
}

void HttpServer::events(const std::string &path, FeedMaker make) { feeds_[path] = std::move(make); }

void HttpServer::set_default_headers(std::vector<std::pair<std::string, std::string>> headers)
{
    default_headers_ = std::move(headers);
}

bool HttpServer::listen(const std::string &host, int port, std::string &error)
{
    listen_fd_ = open_listening_socket(host, port, port_, error);
    if (listen_fd_ < 0) return false;
    // Each connection is a descriptor, and a few more go to files and the loop: where the
    // limit cannot be raised so far, fewer connections are held.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        // For 200 connections this is 200 + 64 + 64 = 328 descriptors.
        const rlim_t wanted = rlim_t(bounds_.connections + kClosingRoom + kSpareDescriptors);
        if (limit.rlim_cur < wanted) {
            limit.rlim_cur = std::min(wanted, limit.rlim_max);
            ::setrlimit(RLIMIT_NOFILE, &limit);
            ::getrlimit(RLIMIT_NOFILE, &limit);
        }
        if (limit.rlim_cur < wanted) {
            // With a limit of 256, 256 - 64 - 64 leaves 128 connections. At 192 or below the
            // result is a flat 64, which also keeps the unsigned subtraction from wrapping.
            const rlim_t room = limit.rlim_cur > kClosingRoom + 2 * kSpareDescriptors
                                    ? limit.rlim_cur - kClosingRoom - kSpareDescriptors
                                    : kSpareDescriptors;
            most_connections_ = std::min(most_connections_, size_t(room));
        }
    }
    return start_daemon(error);
}

bool HttpServer::start_daemon(std::string &error)
{
    wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    // No thread is started: the library works only when run() calls MHD_run. The options are
    // variadic and not converted to the expected type, hence the casts to unsigned. Suspending
    // must be allowed here for read_stream to use it.
    daemon_ = MHD_start_daemon(
        MHD_USE_EPOLL | MHD_USE_NO_LISTEN_SOCKET | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr, &Glue::answer, this,
        MHD_OPTION_CONNECTION_LIMIT, unsigned(most_connections_ + kClosingRoom), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        bounds_.request_memory, MHD_OPTION_CONNECTION_TIMEOUT, unsigned(bounds_.idle_timeout_s),
        MHD_OPTION_NOTIFY_COMPLETED, &Glue::completed, this, MHD_OPTION_NOTIFY_CONNECTION, &Glue::connection_event,
        this, MHD_OPTION_END);
    const MHD_DaemonInfo *info = daemon_ ? MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_EPOLL_FD) : nullptr;
    if (wake_fd_ < 0 || epoll_fd_ < 0 || !info) {
        error = std::string("cannot start the server: ") + std::strerror(errno);
        return false;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    // The library's own epoll descriptor becomes readable when one of its connections is ready, so
    // one wait covers everything.
    for (int fd : {listen_fd_, wake_fd_, info->epoll_fd}) {
        ev.data.fd = fd;
        if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
            error = std::string("cannot start the server: ") + std::strerror(errno);
            return false;
        }
    }
    return true;
}

void HttpServer::stop()
{
    // The flag is set before the wake-up, so the loop finds it when it returns from waiting.
    stopping_ = true;
    notify();
}

void HttpServer::notify()
{
    if (wake_fd_ < 0) return;
    const uint64_t one = 1;
    // The eventfd adds up its writes, so several notifications before the next read cause a single
    // wake-up.
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

int HttpServer::wait_ms() const
{
    int wait = kSweepMs;
    MHD_UNSIGNED_LONG_LONG library = 0;
    // A library timeout of 40 ms is used as it is, one of 1000 ms is cut to 250, and none at all
    // leaves 250.
    if (MHD_get_timeout(daemon_, &library) == MHD_YES) wait = int(std::min<MHD_UNSIGNED_LONG_LONG>(library, kSweepMs));
    return wait;
}

bool HttpServer::run()
{
    epoll_event events[64];
    while (!stopping_) {
        const int n = ::epoll_wait(epoll_fd_, events, 64, wait_ms());
        // An interrupted wait counts as no events, and the pass goes on to the sweep and the
        // library.
        if (n < 0 && errno != EINTR) return false;
        for (int i = 0; i < n; i++) {
            if (events[i].data.fd == listen_fd_) {
                accept_all();
            } else if (events[i].data.fd == wake_fd_) {
                uint64_t count = 0;
                // Reading resets the counter; otherwise the descriptor would stay readable and
                // every wait would return at once.
                [[maybe_unused]] const ssize_t r = ::read(wake_fd_, &count, sizeof count);
                wake_streams();
            }
        }
        // Tested by elapsed time rather than by a wait that timed out, so steady traffic cannot
        // put the sweep off.
        if (ms_since(last_sweep_) >= kSweepMs) {
            last_sweep_ = Clock::now();
            drop_late_requests();
            resume_accepting();
            // Waking five times per interval only lets read_stream check. With 15000 ms, streams
            // are woken about every 3000 ms, and a keep-alive goes out at the first check past the
            // full interval.
            if (ms_since(last_keep_alive_) >= bounds_.stream_keep_alive_ms / 5) {
                last_keep_alive_ = Clock::now();
                wake_streams();
            }
        }
        // Runs on every pass, even without events, because timeouts and resumed connections are
        // handled in here too.
        MHD_run(daemon_);
    }
    return true;
}

void HttpServer::accept_all()
{
    // Peers beyond this many stay in the listen queue, which is still readable at the next wait.
    for (int turn = 0; turn < kAcceptsPerTurn; turn++) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(listen_fd_, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors all the same: the waiting peers stay queued for a moment
            // rather than waking the loop at once, over and over.
            if (errno == EMFILE || errno == ENFILE) pause_accepting();
            return;
        }
        // Done before the newcomer is entered, so it can neither be counted nor chosen to give
        // way.
        make_room();
        connections_[fd] = Tracked{Clock::now(), false, false};
        if (MHD_add_connection(daemon_, fd, reinterpret_cast<sockaddr *>(&peer), length) != MHD_YES) {
            connections_.erase(fd);  // the library closed it already
        }
    }
}

void HttpServer::pause_accepting()
{
    // accepting_ changes only when epoll agreed, so it always tells whether the listening socket
    // is being watched; the next sweep puts it back.
    if (::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, listen_fd_, nullptr) == 0) accepting_ = false;
}

void HttpServer::resume_accepting()
{
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listen_fd_;
    if (!accepting_ && ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &ev) == 0) accepting_ = true;
}

// Full: the connection that has waited longest for its request's headers gives way.
void HttpServer::make_room()
{
    size_t live = 0;
    auto oldest = connections_.end();
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        // Already shut down, but listed until the library reports the close.
        if (it->second.dropped) continue;
        live++;
        if (!it->second.in_request && (oldest == connections_.end() || it->second.waiting_since < oldest->second.waiting_since)) {
            oldest = it;
        }
    }
    // When every live connection is in a request, none is dropped and the newcomer is taken beyond
    // the bound, within the library's larger limit.
    if (live < most_connections_ || oldest == connections_.end()) return;
    // The library still owns the descriptor; a shut-down socket reads as the peer's close.
    ::shutdown(oldest->first, SHUT_RDWR);
    oldest->second.dropped = true;
}

void HttpServer::drop_late_requests()
{
    for (auto &entry : connections_) {
        Tracked &t = entry.second;
        if (!t.in_request && !t.dropped && ms_since(t.waiting_since) >= bounds_.header_deadline_ms) {
            ::shutdown(entry.first, SHUT_RDWR);
            // The entry stays until connection_event erases it; the mark prevents a second
            // shutdown at the next sweep.
            t.dropped = true;
        }
    }
}

void HttpServer::wake_streams()
{
    for (Stream *stream : streams_) {
        if (!stream->suspended) continue;
        // A stream that still has nothing to send suspends itself again in read_stream and sets
        // the flag anew.
        stream->suspended = false;
        MHD_resume_connection(stream->connection);
    }
}

}  // namespace epd_http
