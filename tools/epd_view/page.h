// epd_view's page: the HTML (with the folder's name and the canvas turn to start with), its
// style and its script, all served from the program.
#pragma once

#include <string>

namespace epdview {

std::string page_html(const std::string &folder, const std::string &canvas);
const char *page_css();
const char *page_js();

}  // namespace epdview
