// A small HTTP/1.1 server for a program's own page: fixed answers (a page, its style and
// script, a JSON document), answers by name under a prefix (files from a folder), and event
// streams (server-sent events), all on one thread that waits on epoll, so idle and slow
// connections cost a descriptor and a little memory each, never a thread.
//
// Its bounds are settings (Bounds): how many connections it holds (when full, the one that
// has waited longest for its request gives way to a new one), how long a request's headers
// may take to arrive (from the connection's start, or from the end of the previous answer on
// a kept-alive one; an event stream, once asked for, is exempt), how much memory a connection
// may use for its request (a larger one is answered 431 and closed), and how many event
// streams are open at once (the next is answered 503), and how many answers are being sent at
// once (the next request is answered 503).
//
//   epd_http::HttpServer server;
//   server.get("/", [] { return epd_http::Reply{200, "text/html; charset=utf-8", page}; });
//   server.get_under("/files/", [](const std::string &name) { return read_reply(name); });
//   server.events("/events", [] { return std::make_unique<MyFeed>(); });
//   std::string error;
//   if (!server.listen("127.0.0.1", 8080, error)) ...;
//   server.run();  // until server.stop(), from any thread (a signal's, say)
//
// Handlers and feeds run on the server's thread, one at a time: they must not block.
// Only GET and HEAD are answered (anything else 405).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace epd_http {

struct Reply {
    int status = 200;
    std::string type = "text/plain; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// A plain-text answer: `Reply` with a status and a line.
Reply text_reply(int status, const std::string &line);

// One page's event stream. next() gives the text to send now (whole events, the first call
// what a page needs to begin with), "" when nothing is new; the server asks again after
// notify() and sends a comment of its own now and then so that a page that left is noticed.
class EventFeed {
public:
    virtual ~EventFeed() = default;
    virtual std::string next() = 0;
};

struct Bounds {
    size_t connections = 2048;
    int header_deadline_ms = 10000;
    size_t request_memory = 16 * 1024;  // the request line and headers, per connection
    size_t streams = 12;
    // Answers being sent at once, streams among them: each holds its text until the peer has
    // read it (or the idle timeout), so these bound the memory slow readers can pin.
    size_t answers = 256;
    int stream_keep_alive_ms = 5000;
    int idle_timeout_s = 60;  // an answer the peer stops reading
};

class HttpServer {
public:
    using Handler = std::function<Reply()>;
    using NameHandler = std::function<Reply(const std::string &name)>;
    using FeedMaker = std::function<std::unique_ptr<EventFeed>()>;

    explicit HttpServer(Bounds bounds = {});
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Routes, set before run(). `path` matches exactly; get_under's handler gets what follows
    // `prefix` (decoded, never containing '/', never empty).
    void get(const std::string &path, Handler handler);
    void get_under(const std::string &prefix, NameHandler handler);
    void events(const std::string &path, FeedMaker make);
    // Sent with every answer.
    void set_default_headers(std::vector<std::pair<std::string, std::string>> headers);

    // Takes the address (a numeric one or a name; port 0: any free one), alone: a port in
    // use is refused, never shared. Raises the process's descriptor limit to fit the
    // connections. False with the reason in `error`.
    bool listen(const std::string &host, int port, std::string &error);
    int port() const { return port_; }
    // Answers until stop(); false (errno set) if it had to stop for another reason.
    bool run();
    // From any thread, before or during run(): run() returns soon after.
    void stop();
    // From any thread: the feeds may have something new.
    void notify();

    struct Stream;
    struct Tracked {
        std::chrono::steady_clock::time_point waiting_since;
        bool in_request = false;
        bool dropped = false;
    };

private:
    friend struct Glue;
    bool start_daemon(std::string &error);
    void accept_all();
    void drop_late_requests();
    void make_room();
    void pause_accepting();
    void resume_accepting();
    void wake_streams();
    int wait_ms() const;

    const Bounds bounds_;
    size_t most_connections_;  // the bound, or fewer where descriptors are short
    std::map<std::string, Handler> exact_;
    std::vector<std::pair<std::string, NameHandler>> under_;
    std::map<std::string, FeedMaker> feeds_;
    std::vector<std::pair<std::string, std::string>> default_headers_;

    MHD_Daemon *daemon_ = nullptr;
    int listen_fd_ = -1;
    int wake_fd_ = -1;
    int epoll_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    bool accepting_ = true;
    size_t answering_ = 0;  // connections between their headers and the end of the answer
    std::unordered_map<int, Tracked> connections_;
    std::vector<Stream *> streams_;
    std::chrono::steady_clock::time_point last_sweep_{};
    std::chrono::steady_clock::time_point last_keep_alive_{};
};

}  // namespace epd_http
