// The converter tests' PNG pictures, in the encodings they read.
#pragma once

#include <string>

namespace epd_imagegen {

void write_fixtures(const std::string &dir);

}  // namespace epd_imagegen
