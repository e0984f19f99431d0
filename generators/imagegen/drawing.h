// The generator's drawing: pictures in the panel's three colours, and shapes as tests of a
// point (a pixel belongs to a shape when its centre does).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "convert.h"

namespace epd_imagegen {

using epd_convert::Colour;
using epd_convert::Picture;

// What ends the run: its message, and the exit status it ends with.
struct Failure : std::runtime_error {
    int status;
    Failure(const std::string &what, int status_ = 1) : std::runtime_error(what), status(status_) {}
};

Picture blank(int width, int height);
// Pixels outside the picture: set does nothing, get reads white.
void set(Picture &p, int x, int y, Colour c);
Colour get(const Picture &p, int x, int y);

using Shape = std::function<bool(double, double)>;

void fill(Picture &p, const Shape &inside, Colour c);
Shape ellipse(double cx, double cy, double rx, double ry);
Shape circle(double cx, double cy, double r);
// A stroke of width w between two points, with round ends.
Shape segment(double x0, double y0, double x1, double y1, double w);
Shape polygon(std::vector<std::pair<double, double>> pts);
// Pixels [left, right) x [top, bottom), corners rounded with radius r.
Shape rounded_rect(double left, double top, double right, double bottom, double r);
// The shape and a ring of `by` around it.
Shape grown(const Shape &s, double by);

}  // namespace epd_imagegen
