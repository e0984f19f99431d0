// What a test may leave behind, and what it prints: each test writes only under a folder of
// its own in the temporary folder, removed when the test passed (kept for a person to look
// at when it failed), and reads back its standard output or error through a capture of ours.
#pragma once

#include <string>

// The running test's own folder, TMPDIR/<suite>.<test>-<pid>/ (with the slash), made on
// first use and removed after the test when it passed.
std::string scratch_dir();

// Captures everything written to a file descriptor (1 standard output, 2 standard error),
// through stdio, iostreams or write(2) alike, from construction until take().
class OutputCapture {
public:
    explicit OutputCapture(int fd = 1);
    ~OutputCapture();
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

    // Ends the capture and returns what was written; "" when called again.
    std::string take();

private:
    int fd_;
    int saved_ = -1;   // the descriptor as it was
    int buffer_ = -1;  // an anonymous in-memory file that received the output
};
