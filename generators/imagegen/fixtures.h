// The converter tests' PNG pictures, in the encodings they read.
#pragma once

#include <string>

namespace imagegen {

void write_fixtures(const std::string &dir);

}  // namespace imagegen
