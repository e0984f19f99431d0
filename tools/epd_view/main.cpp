// epd_view: a page that follows the emulator's frames as a program runs. It serves, on
// 127.0.0.1 by default, a page showing the newest frame of FOLDER large and the earlier
// ones below it with what each refresh was, following the folder through server-sent
// events. `epd_view --help` lists the options.
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "folder_watch.h"
#include "frame_index.h"
#include "view_options.h"
#include "view_server.h"
#include "standard_streams.h"

namespace {

// Blocks the stop signals in every thread made after it; one thread waits for them.
sigset_t stop_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return set;
}

}  // namespace

int main(int argc, char **argv)
{
    /* Before anything is opened: a closed 0-2 would give its number to a file. */
    if (epd_hold_standard_streams() != 0) {
        return 1;
    }
    epd_view::ViewOptions options;
    switch (epd_view::parse_view_options(argc, argv, options)) {
    case epd_view::ViewCommand::Help:
        epd_view::print_view_usage(stdout);
        return std::fflush(stdout) != 0 || std::ferror(stdout) ? 1 : 0;
    case epd_view::ViewCommand::UsageError: return 2;
    case epd_view::ViewCommand::Run: break;
    }
    struct stat st {};
    if (::stat(options.folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "epd_view: %s is not a folder\n", options.folder.c_str());
        return 1;
    }
    // A peer that leaves mid-answer is the server's to handle, not a reason to end.
    signal(SIGPIPE, SIG_IGN);
    const sigset_t stops = stop_signals();

    epd_view::FrameIndex index(options.strip);
    epd_view::ViewServer server(options, index);
    std::string error;
    if (!server.bind(error)) {
        std::fprintf(stderr, "epd_view: %s\n", error.c_str());
        return 1;
    }
    if (options.listen_elsewhere) {
        std::fprintf(stderr,
                     "epd_view: listening on %s, not only on this machine: anyone who can reach "
                     "it can see the panel's pictures\n",
                     options.host.c_str());
    }
    if (::stat(options.folder.c_str(), &st) != 0) {
        std::fprintf(stderr, "epd_view: %s/ does not exist yet; the page follows it once a program writes frames there\n",
                     options.folder.c_str());
    }
    epd_view::FolderWatch watch(options.folder, index);
    watch.start();
    const std::string host = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    std::printf("epd_view: showing %s/ at http://%s:%d/ (Ctrl-C ends)\n", options.folder.c_str(),
                host.c_str(), server.port());
    std::fflush(stdout);

    std::thread stopper([&] {
        int signal_number = 0;
        sigwait(&stops, &signal_number);
        server.stop();
    });
    const bool served = server.run();
    if (!served) {
        std::fprintf(stderr, "epd_view: the server stopped: %s\n", std::strerror(errno));
        pthread_kill(stopper.native_handle(), SIGTERM);
    }
    stopper.join();
    watch.stop();
    return served ? 0 : 1;
}
