// The page of a running dashboard (--web): the glass as it shows now, each widget's box drawn
// over it, and each source's last value, age and error. Served by the project's HTTP module
// on a thread of its own; the run loop publishes a snapshot after each step, which the
// handlers read under a lock, so a slow page never holds the loop up.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "http_server.h"

namespace epd_dash {

class Dashboard;

class WebView {
public:
    // `token` empty: the page at /, the glass at /glass.png, the state at /state.json. With a
    // token, only /page/TOKEN, /glass/TOKEN and /state/TOKEN answer (the token never on a
    // command line: it comes from --token-file).
    WebView(const std::string &host, int port, const std::string &token);
    ~WebView();
    WebView(const WebView &) = delete;
    WebView &operator=(const WebView &) = delete;

    // Starts serving; false with `error` when the address cannot be taken.
    bool start(std::string &error);
    int port() const { return server_.port(); }
    void publish(const Dashboard &dashboard, double now);

private:
    epd_http::Reply page() const;
    epd_http::Reply glass() const;
    epd_http::Reply state() const;

    std::string host_;
    int port_;
    std::string token_;
    epd_http::HttpServer server_;
    std::thread thread_;
    mutable std::mutex lock_;
    std::string png_;
    std::string state_ = "{}";
    uint64_t version_ = 0;
};

// The token in the file's first line; false with `why` when there is none, it is shorter
// than 16 characters, or others may read the file.
bool read_token_file(const std::string &path, std::string &token, std::string &why);

}  // namespace epd_dash
