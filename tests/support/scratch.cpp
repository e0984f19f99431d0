/*
 * Gives the running test one folder, made on demand and remembered in a file-level string, which a
 * gtest listener clears at the end of each test so that the next one starts afresh. Output capture
 * swaps a descriptor for an in-memory file and keeps a duplicate of the old target; take() swaps
 * it back, and the destructor calls take() too, so a forgotten capture still ends.
 */
#include "scratch.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

std::string current_dir;  // the scratch folder of the running test, "" when it made none

class RemoveScratchWhenPassed : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &info) override
    {
        if (!current_dir.empty() && info.result()->Passed()) {
            std::error_code ignored;
            fs::remove_all(current_dir, ignored);
        }
        current_dir.clear();
    }
};

// Registered before main runs the tests, in every runner that links this file.
[[maybe_unused]] const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new RemoveScratchWhenPassed);
    return true;
}();

}  // namespace

std::string scratch_dir()
{
    if (current_dir.empty()) {
        const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            info ? std::string(info->test_suite_name()) + "." + info->name() : "outside-a-test";
        // A slash would split the name into nested folders: Models/A.B/0 becomes Models_A.B_0.
        std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests
        current_dir = (fs::path(testing::TempDir()) / (name + "-" + std::to_string(getpid()))).string() + "/";
        fs::remove_all(current_dir);
        fs::create_directories(current_dir);
    }
    return current_dir;
}

namespace {

void flush_streams()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

}  // namespace

OutputCapture::OutputCapture(int fd) : fd_(fd)
{
    // Text still buffered here belongs to the old target; flushed later, it would land in the
    // capture.
    flush_streams();
    buffer_ = memfd_create("output-capture", 0);
    saved_ = dup(fd_);
    if (buffer_ < 0 || saved_ < 0 || dup2(buffer_, fd_) < 0) {
        ADD_FAILURE() << "cannot capture descriptor " << fd_;
    }
}

OutputCapture::~OutputCapture()
{
    take();
}

std::string OutputCapture::take()
{
    if (saved_ < 0) {
        return "";
    }
    // Must come before the descriptor is restored, or buffered text would miss the capture.
    flush_streams();
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
    std::string text;
    if (buffer_ >= 0) {
        char chunk[4096];
        ssize_t got;
        // Writing left the file offset at the end, so reading goes by explicit position from 0.
        for (off_t at = 0; (got = pread(buffer_, chunk, sizeof chunk, at)) > 0; at += got) {
            text.append(chunk, static_cast<size_t>(got));
        }
        close(buffer_);
        buffer_ = -1;
    }
    return text;
}
