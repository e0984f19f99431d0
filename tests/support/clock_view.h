// What the clock example should show, worked out here from the assets alone: the base
// picture with a time in its cells, in the emulator's landscape view (250 x 122).
#pragma once

#include <string>
#include <vector>

#include "epd_sim.h"

// Where the clock puts its cells: 32 columns each, 27 apart (the neighbours' blank margins
// overlap), on rows 26-89 inside the base picture's frame; hh:mm:ss from column 15, hh:mm
// from column 55.
constexpr int kClockCellTop = 26, kClockCellRows = 64, kClockCellColumns = 32;
int clock_cell_left(const std::string &text, int cell);

std::vector<epd_sim::Colour> clock_base_view();
// The base picture with `text` ("hh:mm:ss" or "hh:mm") in the cells.
std::vector<epd_sim::Colour> clock_view(const std::string &text);

// A 0 bit at (column x, bit y) of a picture stored column by column, `row_bytes` a column.
bool picture_ink(const uint8_t *picture, int row_bytes, int x, int y);
const uint8_t *clock_cell_bitmap(char c);
