// A picture pushed to the panel: PNG or JPEG bytes, or a JSON envelope {"picture": its bytes
// in base64, "options": the converter's options}. Checked against the panel's limits before
// anything is decoded, then converted to fill the whole glass.
#pragma once

#include <string>

#include <epd2in13.hpp>

#include "mqtt_settings.h"

namespace epd_dash {

// `glass` is a canvas of the glass's size and turn, drawn over with the picture. False with
// `why` (the glass's canvas untouched) for what is no picture or over the limits.
bool convert_pushed_picture(const std::string &payload, const MqttSettings &settings, epd::Canvas &glass,
                            std::string &why);

}  // namespace epd_dash
