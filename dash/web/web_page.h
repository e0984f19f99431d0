// The page --web serves: the glass, the widgets' boxes over it, the sources' table; it asks
// for the state every two seconds and for the glass again when its version moved.
#pragma once

#include <string>

namespace epd_dash {

std::string web_page(const std::string &glass_url, const std::string &state_url);

}  // namespace epd_dash
