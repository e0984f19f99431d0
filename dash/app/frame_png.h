// A frame as a PNG, one pixel of the file a pixel of the glass, in the panel's colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <epd2in13.hpp>

namespace epd_dash {

bool encode_frame_png(const epd::Canvas &frame, std::vector<uint8_t> &png, std::string &why);
bool write_frame_png(const epd::Canvas &frame, const std::string &path, std::string &why);

}  // namespace epd_dash
