// The fonts a layout names: the built-in ones by size, font files by path, and installed
// fonts by their fontconfig name ("DejaVu Sans:bold"), each loaded once at each size.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <epd2in13.hpp>

namespace epd_dash {

class FontBook {
public:
    FontBook() = default;
    FontBook(const FontBook &) = delete;
    FontBook &operator=(const FontBook &) = delete;

    // The font, or null with `why`. An empty name is the built-in font of that height
    // (8, 12, 16, 20 or 24).
    const EpdFont *get(const std::string &name, int32_t size, std::string &why);

private:
    std::map<std::pair<std::string, int32_t>, std::unique_ptr<epd::LoadedFont>> loaded_;
};

// A fontconfig name to the file of the font it names; false with `why` when no installed
// font has that family.
bool find_font_file(const std::string &name, std::string &path, std::string &why);

}  // namespace epd_dash
