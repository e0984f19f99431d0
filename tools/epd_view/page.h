// epd_view's page: the HTML (with the folder's name and the canvas turn to start with), its
// style, its script and its icon, all served from the program.
#pragma once

#include <string>

namespace epd_view {

std::string page_html(const std::string &folder, const std::string &canvas);
const char *page_css();
const char *page_js();
const char *page_icon();

}  // namespace epd_view
