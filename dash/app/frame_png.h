// A frame as a PNG, one pixel of the file a pixel of the glass, in the panel's colours.
#pragma once

#include <string>

#include <epd2in13.hpp>

namespace dash {

bool write_frame_png(const epd::Canvas &frame, const std::string &path, std::string &why);

}  // namespace dash
