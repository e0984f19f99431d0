/*
 * Serves the latest glass and state over HTTP from a second thread. publish renders both on the
 * run loop's side and stores them under lock_; the handlers answer from what is stored and never
 * touch the Dashboard. start takes the address before it launches the thread, and the destructor
 * stops the server before it joins.
 */
#include "web_view.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include "bounded_read.h"
#include "dashboard.h"
#include "web_page.h"
#include "web_snapshot.h"

namespace epd_dash {

namespace {

// A page for a person or two: few connections, one event stream, small requests.
epd_http::Bounds page_bounds()
{
    epd_http::Bounds b;
    b.connections = 32;
    b.streams = 1;
    b.answers = 16;
    b.request_memory = 8 * 1024;
    return b;
}

epd_http::Reply not_found() { return epd_http::text_reply(404, "no such page"); }

}  // namespace

bool read_token_file(const std::string &path, std::string &token, std::string &why)
{
    struct stat st {};
    // Any permission for group or others is refused: 0600 passes, 0640 does not. A failed stat is
    // left for the read below to report.
    if (stat(path.c_str(), &st) == 0 && (st.st_mode & 0077) != 0) {
        why = path + ": others may read it: chmod 600 " + path;
        return false;
    }
    std::string text;
    if (!read_file_bounded(path, 4096, text, why)) return false;
    token = text.substr(0, text.find_first_of("\r\n"));
    // The token becomes one segment of a URL's path, so characters that would end or change that
    // segment are refused.
    if (token.size() < 16 || token.find_first_of(" \t/?#%") != std::string::npos) {
        why = path + ": the token must be 16 characters or more, without blanks, '/', '?', '#' or '%'";
        return false;
    }
    return true;
}

// Only one of the two sets of routes is registered, and page() must build the same paths. The
// handlers hold `this`, so the object must stay in place. The policy needs 'unsafe-inline' because
// the page's script and style stand in its text.
WebView::WebView(const std::string &host, int port, const std::string &token)
    : host_(host), port_(port), token_(token), server_(page_bounds())
{
    // clang-format off
    server_.set_default_headers({{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"},
                                 {"Content-Security-Policy", "default-src 'self'; script-src 'unsafe-inline' 'self'; style-src 'unsafe-inline'; img-src 'self'"}});
    // clang-format on
    if (token_.empty()) {
        server_.get("/", [this] { return page(); });
        server_.get("/glass.png", [this] { return glass(); });
        server_.get("/state.json", [this] { return state(); });
    } else {
        server_.get_under("/page/", [this](const std::string &t) { return t == token_ ? page() : not_found(); });
        server_.get_under("/glass/", [this](const std::string &t) { return t == token_ ? glass() : not_found(); });
        server_.get_under("/state/", [this](const std::string &t) { return t == token_ ? state() : not_found(); });
    }
}

WebView::~WebView()
{
    // run() has to end first, or the join would wait for it. After a failed or missing start there
    // is no thread to join.
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

bool WebView::start(std::string &error)
{
    if (!server_.listen(host_, port_, error)) return false;
    // The run loop's thread takes the signals: the server's never does.
    sigset_t stops, old;
    // A new thread inherits the mask of its creator, so the signals are blocked before it is made
    // and the old mask comes back after.
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stops, &old);
    thread_ = std::thread([this] { server_.run(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return true;
}

void WebView::publish(const Dashboard &dashboard, double now)
{
    std::string png = glass_png(dashboard.glass());
    std::lock_guard<std::mutex> hold(lock_);
    // The version moves only when the PNG's bytes differ, which spares the page needless loads. It
    // must move before state_json writes it into the state.
    if (png != png_) version_++;
    png_ = std::move(png);
    state_ = state_json(dashboard, now, version_);
}

// Takes no lock, as the token does not change after construction.
epd_http::Reply WebView::page() const
{
    const std::string glass = token_.empty() ? "/glass.png" : "/glass/" + token_;
    const std::string state = token_.empty() ? "/state.json" : "/state/" + token_;
    return epd_http::Reply{200, "text/html; charset=utf-8", web_page(glass, state), {}};
}

epd_http::Reply WebView::glass() const
{
    std::lock_guard<std::mutex> hold(lock_);
    // Empty before the first publish, and also when the glass could not be encoded.
    if (png_.empty()) return epd_http::text_reply(503, "nothing shown yet");
    return epd_http::Reply{200, "image/png", png_, {}};
}

epd_http::Reply WebView::state() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return epd_http::Reply{200, "application/json", state_, {}};
}

}  // namespace epd_dash
