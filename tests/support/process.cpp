/*
 * Runs programs as child processes, collecting their output under a time limit, and picks apart
 * the text they leave behind. Both public ways to run a program share one routine, which may put
 * an emulator into the command, forks, polls two pipes until both close and then reaps the child.
 * The trace checks at the end work on plain text, line by line, and need no process.
 */
#include "process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Forking goes through this pointer so that it can be replaced; a replacement must return as fork
// does and set errno when it returns -1.
pid_t (*process_fork)() = fork;

namespace {

// Negative descriptors are skipped, so callers can list pipe ends that were never opened.
void close_all(std::initializer_list<int> fds)
{
    for (int fd : fds) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

// fork(2), tried again while it fails with EAGAIN: a machine shared with other builds and
// test runs reaches its limit of processes now and then, and that passes. Gives up after
// about ten seconds, with errno as fork left it.
pid_t fork_when_possible()
{
    for (int attempt = 0;; attempt++) {
        const pid_t pid = process_fork();
        // errno is examined straight after the call, before usleep could change it. Attempts 0 to
        // 100 leave 100 pauses of a tenth of a second.
        if (pid >= 0 || errno != EAGAIN || attempt == 100) {
            return pid;
        }
        usleep(100 * 1000);
    }
}

// The ELF identity (class, byte order, machine) of the file at `path`, or "" when it is no ELF.
std::string elf_identity(const char *path)
{
    Elf32_Ehdr header;  // its first fields are the same for 64-bit files
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "";
    }
    const ssize_t got = read(fd, &header, sizeof header);
    close(fd);
    if (got != (ssize_t)sizeof header || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        return "";
    }
    // The lengths are given explicitly because these bytes may be zero, which would end a C string
    // early.
    return std::string((const char *)header.e_ident + EI_CLASS, 2) +
           std::string((const char *)&header.e_machine, sizeof header.e_machine);
}

// Failures before the child exists are told in `err`. The exit status is set only when the child
// exits by itself in time; otherwise it keeps its initial value.
ProcessResult run(const std::vector<std::string> &argv_given, const std::vector<std::string> &env,
                  const std::string &cwd, double timeout_seconds, const ProcessWatch &watch,
                  const std::string &input)
{
    ProcessResult result;
    const std::vector<std::string> argv = as_started(argv_given);
    const int in = open(input.c_str(), O_RDONLY);
    if (in < 0) {
        result.err = "run_process: cannot open " + input + ": " + std::strerror(errno);
        return result;
    }
    // Starting at -1 lets the clean-up cover the case where only the first pipe was made.
    int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        result.err = std::string("run_process: cannot make a pipe: ") + std::strerror(errno);
        close_all({in, out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]});
        return result;
    }
    const auto start = std::chrono::steady_clock::now();
    // A fork that failed is reported: waiting on its -1 would wait for any child, or none,
    // and the status never set would read as exit 0 with nothing printed.
    pid_t pid = fork_when_possible();
    if (pid < 0) {
        result.err = "run_process: cannot start " + argv.at(0) + ": " + std::strerror(errno);
        close_all({in, out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]});
        return result;
    }
    if (pid == 0) {
        // If the input already is descriptor 0, closing it after the copy would leave the child
        // without standard input.
        if (in != 0) {  // 0 when the tests run with standard input closed
            dup2(in, 0);
            close(in);
        }
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        for (const auto &assignment : env) {
            // putenv keeps the pointer it is given, so each assignment needs a copy that outlives
            // the loop.
            putenv(strdup(assignment.c_str()));
        }
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
            // _exit leaves without running the parent's exit handlers or flushing its copied stdio
            // buffers. 126 stands for a folder that could not be entered, 127 below for a program
            // that could not be started.
            _exit(126);
        }
        std::vector<char *> args;
        for (const auto &a : argv) {
            args.push_back(const_cast<char *>(a.c_str()));
        }
        args.push_back(nullptr);
        // execv does not search PATH, so the first argument must be a path; it returns only on
        // failure.
        execv(args[0], args.data());
        _exit(127);
    }
    close(in);
    // The parent must drop its write ends, or the pipes would never report end of file and the
    // loop would run into the time limit.
    close(out_pipe[1]);
    close(err_pipe[1]);
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&result.out, &result.err};
    int open_fds = 2;
    while (open_fds > 0) {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Checked on every pass, so a child that keeps printing is stopped too. The killed child
        // is still reaped below.
        if (elapsed > timeout_seconds) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        if (watch) {
            result.seconds = elapsed;
            watch(pid, result);
        }
        // Waiting at most 100 ms keeps the time limit and the watcher served while the child is
        // silent. An interrupted poll simply goes round again.
        if (poll(fds, 2, 100) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; i++) {
            // A hang-up is read as well, so the last bytes are drained before read returns 0. A
            // descriptor set to -1 is ignored by poll.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
                char buffer[4096];
                ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    sinks[i]->append(buffer, (size_t)got);
                } else {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    open_fds--;
                }
            }
        }
    }
    for (auto &fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by a signal has no exit code to report.
    if (waited == pid && !result.timed_out && WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    }
    return result;
}

}  // namespace

std::vector<std::string> as_started(const std::vector<std::string> &argv)
{
    const std::string emulator = EPD_TEST_EMULATOR;
    // The test program's own identity, worked out once. Without an emulator it stays empty and
    // commands are returned unchanged.
    static const std::string own = emulator.empty() ? "" : elf_identity("/proc/self/exe");
    if (own.empty()) {
        return argv;
    }
    // The first program of ours, whether it is started itself or by a program of this
    // machine's (a shell, a wrapper that runs it as another user).
    std::vector<std::string> started = argv;
    for (auto it = started.begin(); it != started.end(); ++it) {
        if (elf_identity(it->c_str()) == own) {
            // Inserting invalidates the iterator, so the loop has to end here.
            started.insert(it, emulator);
            break;
        }
    }
    return started;
}

ProcessResult run_process(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                          const std::string &cwd, double timeout_seconds, const ProcessWatch &watch)
{
    return run(argv, env, cwd, timeout_seconds, watch, "/dev/null");
}

ProcessResult run_process_reading(const std::string &input, const std::vector<std::string> &argv)
{
    return run(argv, {}, "", 120, nullptr, input);
}

// A file that cannot be opened gives "", just as an empty one does.
std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<uint8_t> read_bytes(const std::string &path)
{
    const std::string text = read_file(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line, and a last line without one is still returned.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string last_line(const std::string &text)
{
    const std::vector<std::string> lines = lines_of(text);
    return lines.empty() ? "" : lines.back();
}

void expect_hardware_released(const std::string &trace)
{
    std::vector<std::string> calls;
    for (const auto &line : lines_of(trace)) {
        if (line.rfind("lg", 0) == 0) {
            calls.push_back(line);
        }
    }
    // Returns from this function when it fails, which keeps the index size() - 2 below valid.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].rfind("lgSpiClose(", 0), 0u) << calls[calls.size() - 2];
    EXPECT_EQ(calls.back().rfind("lgGpiochipClose(", 0), 0u) << calls.back();
}

std::vector<std::string> wire_after_last_busy_read(const std::string &trace)
{
    std::vector<std::string> wire;
    for (const auto &line : lines_of(trace)) {
        if (line.rfind("lgGpioRead(", 0) == 0 && line.find(", 24)") != std::string::npos) {
            wire.clear();
        } else if (line.rfind("lgGpioWrite(", 0) == 0 && line.find(", 17, ") != std::string::npos) {
            // The text searched for is six characters long, so the one after it is the level
            // written: "rst 0" or "rst 1".
            wire.push_back(std::string("rst ") + line[line.find(", 17, ") + 6]);
        } else if (line.rfind("lgSpiWrite(", 0) == 0 && line.find(" dc=") != std::string::npos) {
            // With dc=0, "[12 34]" becomes "C12" and "C34"; with any other level the prefix is D.
            const char kind = line[line.find(" dc=") + 4] == '0' ? 'C' : 'D';
            std::istringstream bytes(line.substr(line.find('[') + 1,
                                                 line.find(']') - line.find('[') - 1));
            for (std::string byte; bytes >> byte;) {
                wire.push_back(kind + byte);
            }
        }
    }
    return wire;
}
