// Each kind of table of a layout file into its spec, one reader a file, and the checks that
// span tables; the loader hands them the parsed tables.
#pragma once

#include <cstddef>
#include <vector>

#include <toml++/toml.h>

#include "layout.h"

namespace epd_dash {

// Each appends its spec to `layout` (a source and a screen also when they have errors; a
// widget only when its type is known) and its errors to `errors`; `index` counts from 0.
void read_source(const toml::table &table, size_t index, Layout &layout, std::vector<LayoutError> &errors);
void read_widget(const toml::table &table, size_t index, Layout &layout, std::vector<LayoutError> &errors);
void read_screen(const toml::table &table, size_t index, Layout &layout, std::vector<LayoutError> &errors);

// The checks that need the whole layout: names given twice, sources a widget reads, boxes
// on the glass, screens' widgets.
void check_references(const Layout &layout, std::vector<LayoutError> &errors);

}  // namespace epd_dash
