// epd_view's HTTP side (cpp-httplib): the page, its style and script, the event stream the
// page follows, the frames' pictures and the state as JSON.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "frame_index.h"
#include "view_options.h"

namespace httplib {
class Server;
}

namespace epdview {

class ViewServer {
public:
    ViewServer(const ViewOptions &options, FrameIndex &index);
    ~ViewServer();
    ViewServer(const ViewServer &) = delete;
    ViewServer &operator=(const ViewServer &) = delete;

    // Takes the port; false with the reason in `error` (the port in use, say).
    bool bind(std::string &error);
    int port() const { return port_; }
    // Answers until stop(); false if it stopped for another reason.
    bool run();
    // From any thread: ends run() and every event stream.
    void stop();

private:
    void routes();

    const ViewOptions options_;
    FrameIndex &index_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::atomic<int> streams_{0};
};

}  // namespace epdview
