// The routes of epd_view.
#include "view_server.h"

#include <httplib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "files.h"
#include "folder_watch.h"
#include "page.h"

namespace epdview {
namespace {

// A stream costs a thread of the pool for as long as its page is open; a few pages are
// plenty, and the rest of the pool stays free for pictures.
constexpr int kThreads = 24;
constexpr int kMostStreams = 12;
// A stream says it is still there this often, so a page that went away frees its thread.
constexpr int kKeepAliveMs = 5000;

bool is_served_picture(const std::string &name)
{
    uint32_t number = 0;
    return name == "latest.png" || frame_number(name, ".png", number);
}

}  // namespace

ViewServer::ViewServer(const ViewOptions &options, FrameIndex &index)
    : options_(options), index_(index), server_(std::make_unique<httplib::Server>())
{
    server_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    // Nothing the page uses comes from anywhere but here.
    server_->set_default_headers({{"Content-Security-Policy",
                                   "default-src 'none'; script-src 'self'; style-src 'self'; "
                                   "img-src 'self'; connect-src 'self'"},
                                  {"X-Content-Type-Options", "nosniff"}});
    routes();
}

ViewServer::~ViewServer() = default;

void ViewServer::routes()
{
    server_->Get("/", [this](const httplib::Request &, httplib::Response &res) {
        res.set_header("Cache-Control", "no-cache");
        res.set_content(page_html(options_.folder, options_.canvas), "text/html; charset=utf-8");
    });
    server_->Get("/view.css", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(page_css(), "text/css; charset=utf-8");
    });
    server_->Get("/view.js", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(page_js(), "text/javascript; charset=utf-8");
    });
    server_->Get("/frames.json", [this](const httplib::Request &, httplib::Response &res) {
        res.set_header("Cache-Control", "no-cache");
        res.set_content(index_.state_json(), "application/json");
    });
    server_->Get(R"(/frames/([^/]+))", [this](const httplib::Request &req, httplib::Response &res) {
        const std::string name = req.matches[1];
        const std::string path = options_.folder + "/" + name;
        // Only whole pictures: one still being written is not there yet.
        std::vector<uint8_t> bytes;
        std::string error;
        if (!is_served_picture(name) || !png_is_complete(path) ||
            !epdimage::read_whole_file(path, bytes, error) || !png_bytes_complete(bytes)) {
            res.status = 404;
            res.set_content("no such frame\n", "text/plain");
            return;
        }
        // The page asks with the file's version in the address, so a copy may be kept.
        res.set_header("Cache-Control", name == "latest.png" ? "no-cache" : "private, max-age=3600");
        res.set_content(std::string(bytes.begin(), bytes.end()), "image/png");
    });
    server_->Get("/events", [this](const httplib::Request &, httplib::Response &res) {
        if (++streams_ > kMostStreams) {
            --streams_;
            res.status = 503;
            res.set_content("too many pages follow this folder already\n", "text/plain");
            return;
        }
        res.set_header("Cache-Control", "no-cache");
        auto seen = std::make_shared<uint64_t>(0);
        auto started = std::make_shared<bool>(false);
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, seen, started](size_t, httplib::DataSink &sink) {
                std::string text;
                if (!*started) {
                    *started = true;
                    text = "retry: 1000\n\n" + index_.state_event(*seen);
                } else {
                    text = index_.events_after(*seen, kKeepAliveMs);
                    if (index_.stopped()) return false;
                    if (text.empty()) text = ": still here\n\n";
                }
                return sink.write(text.data(), text.size());
            },
            [this](bool) { --streams_; });
    });
}

bool ViewServer::bind(std::string &error)
{
    errno = 0;
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port(options_.host);
    } else {
        port_ = server_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
    }
    if (port_ > 0) return true;
    const int code = errno;
    error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port);
    if (code == EADDRINUSE) {
        error += ": the port is in use (another epd_view? --port N takes another, --port 0 any free one)";
    } else if (code != 0) {
        error += std::string(": ") + std::strerror(code);
    } else {
        error += " (is it an address of this machine?)";
    }
    return false;
}

bool ViewServer::run() { return server_->listen_after_bind(); }

void ViewServer::stop()
{
    index_.stop();
    server_->stop();
}

}  // namespace epdview
