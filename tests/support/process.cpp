#include "process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

ProcessResult run_process(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                          const std::string &cwd, double timeout_seconds, const ProcessWatch &watch)
{
    ProcessResult result;
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        return result;
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        int null_in = open("/dev/null", O_RDONLY);
        dup2(null_in, 0);
        for (const auto &assignment : env) {
            putenv(strdup(assignment.c_str()));
        }
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
            _exit(126);
        }
        std::vector<char *> args;
        for (const auto &a : argv) {
            args.push_back(const_cast<char *>(a.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&result.out, &result.err};
    int open_fds = 2;
    while (open_fds > 0) {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > timeout_seconds) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        if (watch) {
            result.seconds = elapsed;
            watch(pid, result);
        }
        if (poll(fds, 2, 100) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; i++) {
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
    waitpid(pid, &status, 0);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.timed_out && WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    }
    return result;
}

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
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void expect_hardware_released(const std::string &trace)
{
    std::vector<std::string> calls;
    for (const auto &line : lines_of(trace)) {
        if (line.rfind("lg", 0) == 0) {
            calls.push_back(line);
        }
    }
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
            wire.push_back(std::string("rst ") + line[line.find(", 17, ") + 6]);
        } else if (line.rfind("lgSpiWrite(", 0) == 0 && line.find(" dc=") != std::string::npos) {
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
