// What the run loop publishes to the page after each step: the glass as a PNG and the
// dashboard's state as JSON text.
#pragma once

#include <cstdint>
#include <string>

#include <epd2in13.hpp>

namespace epd_dash {

class Dashboard;

constexpr int kGlassScale = 3;  // screen pixels a glass pixel

// The glass, each of its pixels a square of kGlassScale; "" when it cannot be encoded.
std::string glass_png(const epd::Canvas &glass);
// The widgets' boxes and each source's value, age and error, with the glass's `version`.
std::string state_json(const Dashboard &dashboard, double now, uint64_t version);

}  // namespace epd_dash
