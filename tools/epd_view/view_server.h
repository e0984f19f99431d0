// epd_view's HTTP side: the page, its style, script and icon, the event stream the page
// follows, the frames' pictures and the state as JSON, on the HTTP module's server.
#pragma once

#include <string>

#include "frame_index.h"
#include "http_server.h"
#include "view_options.h"

namespace epd_view {

// Whether a name under /frames/ is one epd_view serves: latest.png and frame-NNNN.png
// (the pictures themselves must still be whole and in the folder).
bool is_served_picture(const std::string &name);

class ViewServer {
public:
    ViewServer(const ViewOptions &options, FrameIndex &index);
    ViewServer(const ViewServer &) = delete;
    ViewServer &operator=(const ViewServer &) = delete;

    // Takes the port; false with the reason in `error` (the port in use, say).
    bool bind(std::string &error);
    int port() const { return server_.port(); }
    // Answers until stop(); false if it stopped for another reason.
    bool run() { return server_.run(); }
    // From any thread, even before run(): ends run() and every event stream.
    void stop();

private:
    void routes();
    epd_http::Reply picture(const std::string &name) const;

    const ViewOptions options_;
    FrameIndex &index_;
    epd_http::HttpServer server_;
};

}  // namespace epd_view
