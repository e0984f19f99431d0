// Any program as a source: run every `every` seconds with a time limit; what it writes to
// standard output is its value (text, JSON or a PNG/JPEG picture), so a script is a plugin.
// It runs in the layout's folder, in a process group of its own, so that a time limit ends
// whatever it started.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "sources.h"

namespace epd_dash {

namespace {

constexpr size_t kErrorBytesKept = 512;
constexpr int kPollMs = 20;

// The child's side: stdin from /dev/null, stdout and stderr into the pipes, then exec.
[[noreturn]] void exec_child(const std::vector<std::string> &run, const std::string &folder, int out_fd, int err_fd)
{
    setpgid(0, 0);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    std::vector<char *> argv;
    for (const std::string &word : run) argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    signal(SIGPIPE, SIG_DFL);
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
        const std::string why = "cannot enter " + folder + ": " + strerror(errno) + "\n";
        if (write(STDERR_FILENO, why.data(), why.size()) < 0) {
        }
        _exit(126);
    }
    execvp(argv[0], argv.data());
    const std::string why = std::string("cannot run ") + argv[0] + ": " + strerror(errno) + "\n";
    if (write(STDERR_FILENO, why.data(), why.size()) < 0) {
    }
    _exit(127);
}

std::string first_line(const std::string &text)
{
    std::string line = valid_utf8(text.substr(0, text.find('\n')));
    return line.size() > 200 ? line.substr(0, 200) + "..." : line;
}

class CommandSource : public Source {
public:
    using Source::Source;

    Fetched fetch(DashClock &clock) override
    {
        Fetched f;
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            f.error = std::string("cannot make a pipe: ") + strerror(errno);
            return f;
        }
        if (pipe2(err, O_CLOEXEC) != 0) {
            f.error = std::string("cannot make a pipe: ") + strerror(errno);
            ::close(out[0]);
            ::close(out[1]);
            return f;
        }
        const pid_t pid = fork();
        if (pid == 0) exec_child(spec_.run, spec_.folder, out[1], err[1]);
        ::close(out[1]);
        ::close(err[1]);
        if (pid < 0) {
            f.error = std::string("cannot start a process: ") + strerror(errno);
            ::close(out[0]);
            ::close(err[0]);
            return f;
        }
        setpgid(pid, pid);  // also here, so that the kill below cannot come before the child's own
        std::string output, errors;
        const std::string failure = collect(clock, pid, out[0], err[0], output, errors);
        ::close(out[0]);
        ::close(err[0]);
        if (!failure.empty()) {
            f.error = failure;
            return f;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFSIGNALED(status)) {
            f.error = spec_.run[0] + " ended by signal " + std::to_string(WTERMSIG(status));
            return f;
        }
        if (WEXITSTATUS(status) != 0) {
            f.error = spec_.run[0] + " exited with status " + std::to_string(WEXITSTATUS(status));
            if (!errors.empty()) f.error += ": " + first_line(errors);
            return f;
        }
        f.ok = decode_payload(output, spec_.format, f.value, f.error);
        return f;
    }

private:
    // Reads both pipes until the child closes them; "" when it did in time and within its
    // bytes, else why not (the child then killed and reaped).
    std::string collect(DashClock &clock, pid_t pid, int out_fd, int err_fd, std::string &output, std::string &errors)
    {
        const double started = clock.now();
        double real_mark = DashClock::real_seconds();
        bool out_open = true, err_open = true;
        std::string failure;
        while ((out_open || err_open) && failure.empty()) {
            struct pollfd fds[2] = {{out_open ? out_fd : -1, POLLIN, 0}, {err_open ? err_fd : -1, POLLIN, 0}};
            const int ready = poll(fds, 2, kPollMs);
            // The real time the child took counts on the virtual clock too.
            const double real_now = DashClock::real_seconds();
            clock.advance(real_now - real_mark);
            real_mark = real_now;
            if (ready < 0 && errno != EINTR) failure = std::string("poll failed: ") + strerror(errno);
            char block[65536];
            if (out_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::read(out_fd, block, sizeof block);
                if (n > 0) output.append(block, size_t(n));
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) out_open = false;
                if (output.size() > spec_.max_bytes) {
                    failure = spec_.run[0] + " wrote more than " + std::to_string(spec_.max_bytes) + " bytes";
                }
            }
            if (err_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::read(err_fd, block, sizeof block);
                if (n > 0 && errors.size() < kErrorBytesKept) errors.append(block, size_t(n));
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) err_open = false;
            }
            if (failure.empty() && clock.now() - started > spec_.timeout) {
                char limit[64];
                snprintf(limit, sizeof limit, "%g", spec_.timeout);
                failure = spec_.run[0] + " took longer than its time limit of " + limit + " s";
            }
        }
        if (failure.empty()) return failure;
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return failure;
    }
};

}  // namespace

std::unique_ptr<Source> make_command_source(const SourceSpec &spec)
{
    return std::make_unique<CommandSource>(spec);
}

}  // namespace epd_dash
