// Reading a file or a descriptor with a limit on what is taken: a source never holds more
// than its max_bytes, however large the file or the answer behind it.
#pragma once

#include <cstdint>
#include <string>

namespace epd_dash {

// The whole file into `out`; false with `why` when it cannot be read or holds more than
// `max_bytes` bytes.
bool read_file_bounded(const std::string &path, uint64_t max_bytes, std::string &out, std::string &why);

// The folder a path names a file in: "." for a bare name.
std::string folder_of(const std::string &path);

}  // namespace epd_dash
