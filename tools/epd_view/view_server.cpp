// The routes of epd_view.
#include "view_server.h"

#include <memory>
#include <vector>

#include "folder_watch.h"
#include "frame_file.h"
#include "page.h"

namespace epd_view {
namespace {

// A page that has just come gets the whole state, then each change.
class PageFeed : public epd_http::EventFeed {
public:
    explicit PageFeed(FrameIndex &index) : index_(index) {}

    std::string next() override
    {
        if (!started_) {
            started_ = true;
            return "retry: 1000\n\n" + index_.state_event(seen_);
        }
        return index_.events_after(seen_, 0);
    }

private:
    FrameIndex &index_;
    uint64_t seen_ = 0;
    bool started_ = false;
};

epd_http::Reply content(const std::string &type, std::string body, const char *cache = nullptr)
{
    epd_http::Reply reply{200, type, std::move(body), {}};
    if (cache) reply.headers.emplace_back("Cache-Control", cache);
    return reply;
}

}  // namespace

bool is_served_picture(const std::string &name)
{
    uint32_t number = 0;
    return name == "latest.png" || frame_number(name, ".png", number);
}

ViewServer::ViewServer(const ViewOptions &options, FrameIndex &index) : options_(options), index_(index)
{
    // Nothing the page uses comes from anywhere but here.
    server_.set_default_headers({{"Content-Security-Policy",
                                  "default-src 'none'; script-src 'self'; style-src 'self'; "
                                  "img-src 'self'; connect-src 'self'"},
                                 {"X-Content-Type-Options", "nosniff"}});
    routes();
    index_.set_listener([this] { server_.notify(); });
}

void ViewServer::routes()
{
    server_.get("/", [this] {
        return content("text/html; charset=utf-8", page_html(options_.folder, options_.canvas), "no-cache");
    });
    server_.get("/view.css", [] { return content("text/css; charset=utf-8", page_css()); });
    server_.get("/view.js", [] { return content("text/javascript; charset=utf-8", page_js()); });
    // Browsers ask for /favicon.ico whatever the page says.
    for (const char *icon : {"/favicon.svg", "/favicon.ico"}) {
        server_.get(icon, [] { return content("image/svg+xml", page_icon(), "max-age=86400"); });
    }
    server_.get("/frames.json", [this] { return content("application/json", index_.state_json(), "no-cache"); });
    server_.get_under("/frames/", [this](const std::string &name) { return picture(name); });
    server_.events("/events", [this] { return std::make_unique<PageFeed>(index_); });
}

epd_http::Reply ViewServer::picture(const std::string &name) const
{
    // Only whole pictures: one still being written is not there yet.
    std::vector<uint8_t> bytes;
    if (!is_served_picture(name) || !read_whole_picture(options_.folder, name, bytes)) {
        return epd_http::text_reply(404, "no such frame");
    }
    // The page asks with the file's version in the address, so a copy may be kept.
    return content("image/png", std::string(bytes.begin(), bytes.end()),
                   name == "latest.png" ? "no-cache" : "private, max-age=3600");
}

bool ViewServer::bind(std::string &error)
{
    if (server_.listen(options_.host, options_.port, error)) return true;
    if (error.find("in use") != std::string::npos) error += " (another epd_view? --port N takes another, --port 0 any free one)";
    return false;
}

void ViewServer::stop()
{
    index_.stop();
    server_.stop();
}

}  // namespace epd_view
