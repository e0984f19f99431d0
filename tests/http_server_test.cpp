// The HTTP module's bounds, each set small so that it shows in a moment: the header deadline
// (and the event stream's exemption from it), the connection limit, the stream limit, the
// request memory, and the methods it answers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "http_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each stream gets a Feed of its own, which remembers the last number it told. Several changes
// between two calls therefore come out as one event carrying the latest number, and an empty
// string means there is nothing new to send.
class Feed : public epd_http::EventFeed {
public:
    explicit Feed(const std::atomic<int> &news) : news_(news) {}
    std::string next() override
    {
        // Read once, so the value compared is also the value recorded; a store that lands later
        // still differs from told_ and is told by the next call.
        const int news = news_;
        if (told_ == news) return "";
        told_ = news;
        return "data: " + std::to_string(told_) + "\n\n";
    }

private:
    const std::atomic<int> &news_;
    // No value of news so far is -1, so the first call tells even the initial 0, as "data: 0".
    int told_ = -1;
};

// A server of the given bounds on a free port, answering on a thread of its own.
class Running {
public:
    explicit Running(epd_http::Bounds bounds) : server(bounds)
    {
        // Routes are set before the thread starts run(), and port 0 lets the kernel pick a free
        // port, which the tests read back with server.port().
        server.get("/", [] { return epd_http::Reply{200, "text/html", "<p>page</p>", {}}; });
        server.events("/events", [this] { return std::make_unique<Feed>(news); });
        std::string error;
        EXPECT_TRUE(server.listen("127.0.0.1", 0, error)) << error;
        thread = std::thread([this] { server.run(); });
    }
    ~Running()
    {
        // The stop must come first: join() waits for run() to return, and destroying a thread not
        // yet joined would end the whole test program.
        server.stop();
        thread.join();
    }

    epd_http::HttpServer server;
    std::atomic<int> news{0};  // what the feeds tell
    std::thread thread;
};

int connect_to(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    return fd;
}

// MSG_NOSIGNAL turns a send to a closed peer into a failed assertion; without it SIGPIPE could
// kill the test process.
void send_text(int fd, const std::string &text) { ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size())); }

// What arrives within `ms` (or until the peer closes; `closed` says which).
std::string receive(int fd, int ms, bool &closed)
{
    std::string got;
    closed = false;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // The wait shrinks to what is left of `ms`, so a trickle of bytes cannot extend it. It is
        // held at zero or above because a negative timeout makes poll wait without limit.
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (::poll(&p, 1, left > 0 ? left : 0) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero is an orderly close and a negative result an error such as a reset; both count as
        // closed. A timeout leaves the loop earlier, with `closed` still false.
        if (n <= 0) {
            closed = true;
            break;
        }
        got.append(buffer, size_t(n));
    }
    return got;
}

std::string get(int port, const std::string &request)
{
    const int fd = connect_to(port);
    send_text(fd, request);
    bool closed = false;
    // Returns as soon as the server closes, which is why most requests here ask for Connection:
    // close; on a connection kept open this takes the full two seconds.
    const std::string answer = receive(fd, 2000, closed);
    ::close(fd);
    return answer;
}

TEST(HttpServer, HeadersLateOverTheDeadlineAreGivenUpOnButAStreamIsNot)
{
    epd_http::Bounds bounds;
    bounds.header_deadline_ms = 300;
    Running running(bounds);
    // Timed from before the slow connection exists: the server's deadline runs from its
    // accept, which may come well before this thread runs on (under emulation, by tens of
    // milliseconds), so a later start could see a deadline kept seem short.
    const auto began = Clock::now();
    const int slow = connect_to(running.server.port());
    const int stream = connect_to(running.server.port());
    send_text(stream, "GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
    bool closed = false;
    for (int i = 0; i < 8 && !closed; i++) {  // a byte every 100 ms keeps no connection alive
        send_text(slow, std::string(1, "GET / HT"[i]));
        // Doubles as the 100 ms pause between bytes and as the check for the server's close.
        receive(slow, 100, closed);
    }
    // The comma expression waits up to another second only if the loop ended with the connection
    // open, then yields the updated flag.
    EXPECT_TRUE(closed || (receive(slow, 1000, closed), closed)) << "a request without end was kept";
    EXPECT_GE(Clock::now() - began, std::chrono::milliseconds(300));
    EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(1500));

    // The slow connection has already outlasted 300 ms here, so this stream, opened just after it,
    // is being read past the header deadline.
    EXPECT_NE(receive(stream, 300, closed).find("data: 0\n\n"), std::string::npos);
    // Stored before notify(), so that a feed asked because of the notification finds the new
    // number.
    running.news = 1;
    running.server.notify();
    EXPECT_NE(receive(stream, 1000, closed).find("data: 1\n\n"), std::string::npos);
    EXPECT_FALSE(closed) << "the stream was closed past the header deadline";
    ::close(slow);
    ::close(stream);
}

TEST(HttpServer, WhenFullTheLongestWaitingConnectionGivesWay)
{
    epd_http::Bounds bounds;
    bounds.connections = 4;
    Running running(bounds);
    int idle[4];
    for (int &fd : idle) {
        fd = connect_to(running.server.port());
        // Spaces out the connections so that idle[0] is clearly the one waiting longest.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string answer = get(running.server.port(), "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // rfind from position 0 can match only at the start, so this checks how the answer begins.
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find("<p>page</p>"), std::string::npos);
    bool closed = false;
    receive(idle[0], 1000, closed);
    EXPECT_TRUE(closed) << "the oldest idle connection is still held";
    receive(idle[3], 100, closed);
    EXPECT_FALSE(closed) << "the newest idle connection gave way";
    for (int fd : idle) ::close(fd);
}

TEST(HttpServer, RefusalsEachSayWhy)
{
    epd_http::Bounds bounds;
    bounds.streams = 1;
    bounds.request_memory = 8 * 1024;
    Running running(bounds);
    const int stream = connect_to(running.server.port());
    send_text(stream, "GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
    bool closed = false;
    // Gives the server time to take up the stream, so the only place is occupied when the first
    // case asks for /events.
    receive(stream, 300, closed);
    const std::string huge = "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n";
    const struct {
        std::string request;
        const char *status;
    } cases[] = {
        {"GET /events HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 503"},
        {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nConnection: close\r\n\r\nab", "HTTP/1.1 405"},
        {"GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 404"},
        {huge, "HTTP/1.1 431"},
    };
    for (const auto &c : cases) {
        const std::string answer = get(running.server.port(), c.request);
        EXPECT_EQ(answer.rfind(c.status, 0), 0u) << c.request.substr(0, 40) << " -> " << answer.substr(0, 80);
    }
    ::close(stream);
}

TEST(HttpServer, AnswersBeyondTheBoundWaitTheirTurn)
{
    epd_http::Bounds bounds;
    // An open event stream counts as an answer, so it alone uses up this bound and the page gets
    // 503.
    bounds.answers = 1;
    bounds.stream_keep_alive_ms = 200;  // a stream's peer that left is seen at its next keep-alive
    Running running(bounds);
    const std::string page = "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const int stream = connect_to(running.server.port());
    send_text(stream, "GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
    bool closed = false;
    receive(stream, 300, closed);
    const std::string busy = get(running.server.port(), page);
    EXPECT_EQ(busy.rfind("HTTP/1.1 503", 0), 0u) << busy.substr(0, 80);
    ::close(stream);
    // Four keep-alive intervals: the first write to a peer that left can still succeed, with only
    // a later one failing.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const std::string answer = get(running.server.port(), page);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 80);
}

TEST(HttpServer, AStopBeforeRunEndsRunAtOnce)
{
    epd_http::HttpServer server;
    std::string error;
    ASSERT_TRUE(server.listen("127.0.0.1", 0, error)) << error;
    server.stop();
    const auto began = Clock::now();
    // Runs on the test's own thread, so a stop that was forgotten would show as a hang here.
    EXPECT_TRUE(server.run());
    EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(500));
}

}  // namespace
