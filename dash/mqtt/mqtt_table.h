// Reads the [mqtt] table of a layout, each error with its line and column.
#pragma once

#include <vector>

#include <toml++/toml.h>

#include "layout.h"

namespace epd_dash {

void read_mqtt_table(const toml::table &table, MqttSettings &settings, std::vector<LayoutError> &errors);

// A topic level a name may make: no wildcards, no '/', not the broker's '$' and not empty.
bool valid_topic_level(const std::string &name);
// A subscription's filter: '+' and '#' alone in their level, '#' only last.
bool valid_topic_filter(const std::string &filter);

}  // namespace epd_dash
