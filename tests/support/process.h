// Runs a program of the build as a separate process, the way a user would.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ProcessResult {
    int exit_status = -1;  // -1: killed by a signal or timed out
    bool timed_out = false;
    std::string out;     // standard output
    std::string err;     // standard error
    double seconds = 0;  // wall time
};

// The whole of a file, or "" when it cannot be read.
std::string read_file(const std::string &path);
// The same as bytes, for binary files.
std::vector<uint8_t> read_bytes(const std::string &path);

// The lines of a text, without their line feeds.
std::vector<std::string> lines_of(const std::string &text);
// Its last line, or "" when it has none: a program that printed nothing fails a comparison
// with it instead of ending the test runner.
std::string last_line(const std::string &text);

// Checks an emulator trace (EPD_SIM_TRACE) of a whole run: its last two lgpio calls close
// SPI, then the GPIO chip.
void expect_hardware_released(const std::string &trace);

// What went out to the panel after the last read of its busy line (GPIO 24) in an emulator
// trace: reset line writes as "rst 0" / "rst 1", SPI bytes as "C10" (a command) or "D01"
// (data). Everything, when the trace has no busy read.
std::vector<std::string> wire_after_last_busy_read(const std::string &trace);

// Looks at a running process about every 100 ms, with what it has printed so far, e.g. to
// send it a signal at the right moment.
using ProcessWatch = std::function<void(pid_t pid, const ProcessResult &so_far)>;

// How run_process starts a child: fork(2). A test of run_process itself puts a failing one
// in its place.
extern pid_t (*process_fork)();

// The command line that starts `argv` on this machine: as it is, but in a cross build run
// under qemu-user (no binfmt to do it) the first program built for this test's architecture,
// argv[0] or the program a shell or wrapper in argv[0] starts, goes through the build's
// emulator: a shell command that runs "$0" must run "$0" "$@".
std::vector<std::string> as_started(const std::vector<std::string> &argv);

// Runs `argv` with the current environment plus `env` ("NAME=value"), in `cwd` (empty:
// the current directory), killing it after `timeout_seconds`. A child that could not be
// started is exit_status -1 with the reason in `err`, never a run that printed nothing.
ProcessResult run_process(const std::vector<std::string> &argv,
                          const std::vector<std::string> &env = {},
                          const std::string &cwd = "", double timeout_seconds = 120,
                          const ProcessWatch &watch = nullptr);
// The same with standard input read from the file at `input` (run_process gives /dev/null).
ProcessResult run_process_reading(const std::string &input, const std::vector<std::string> &argv);
