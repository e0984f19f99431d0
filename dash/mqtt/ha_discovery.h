// Home Assistant's discovery configs for one panel, all under one device: the glass as an
// image, a text entity per slot, the screen as a select, refresh as a button, and sensors
// for the last refresh and for errors. Each is (topic, retained JSON).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "layout.h"
#include "mqtt_topics.h"

namespace epd_dash {

std::vector<std::pair<std::string, std::string>> discovery_configs(const Layout &layout, const MqttSettings &settings,
                                                                   const PanelTopics &topics);

}  // namespace epd_dash
