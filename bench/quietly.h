// The classic calls print their progress lines on standard output; a benchmark of them runs
// with it sent to /dev/null, so that the terminal's speed is not what gets timed.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

// Runs f with standard output sent to /dev/null.
template <typename F>
void quietly(F f)
{
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) dup2(null, STDOUT_FILENO);
    f();
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    if (null >= 0) close(null);
}
