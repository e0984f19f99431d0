// Whether a word can name an array in the C and C++ source img2epd writes: an identifier
// of both languages that no keyword, no name of <stdint.h> and no name reserved to the
// compiler takes.
#pragma once

#include <string>

namespace epd_img2epd {

// "" when `name` can be used; else why not, e.g. "'int' is a keyword of C or C++".
std::string c_identifier_problem(const std::string &name);

}  // namespace epd_img2epd
