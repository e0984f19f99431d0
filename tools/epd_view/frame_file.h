// A picture of the frames folder, opened once: only a regular file whose real place is in
// the folder (so a link at a picture name to another picture of the folder is followed, one
// to a file elsewhere is not), opened without waiting (a FIFO put at a picture name is
// refused, never waited on), and read through that one descriptor, so that what was checked
// is what is read.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace epd_view {

// A descriptor of `name` in `folder` (its stat in `st`), or -1.
int open_in_folder(const std::string &folder, const std::string &name, struct stat &st);
// The whole of `name` when it is a whole PNG (the signature first, the end chunk last).
bool read_whole_picture(const std::string &folder, const std::string &name, std::vector<uint8_t> &bytes);

}  // namespace epd_view
