// The layout's [mqtt] table: where the broker is, who this panel is, which groups it is in,
// and how much a pushed message may hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace epd_dash {

struct MqttSettings {
    std::string host = "localhost";
    int port = 1883;
    std::string base = "epd";         // the topics' first level
    std::string panel;                // this panel's name; empty: the host's name
    std::vector<std::string> groups;  // also listens under <base>/group/<name>/
    std::string username;
    std::string password_file;  // the password, read at connect; never in the layout
    std::string ca_file;        // set: TLS, the broker's certificate checked against it
    std::string discovery_prefix = "homeassistant";
    bool discovery = true;
    std::string client_id;                          // empty: epd-<panel>; fixed so the session survives
    int protocol = 5;                               // 3 (MQTT 3.1.1) or 5
    int keep_alive = 60;                            // seconds
    int qos = 1;                                    // of subscriptions and what the panel publishes
    uint32_t session_expiry = 7 * 24 * 3600;        // MQTT 5: seconds the broker keeps the session away
    double reconnect_min = 1, reconnect_max = 120;  // seconds between tries, doubling
    uint64_t max_bytes = 4u << 20;                  // the largest payload taken
    uint64_t max_pixels = 4096ull * 4096;           // the largest picture taken, decoded
    std::string options;                            // the converter's options for pushed pictures
    bool publish_glass = true;                      // the glass as a PNG on <base>/<panel>/glass
};

// This panel's name as topics use it: `panel`, else the host's name.
std::string panel_name(const MqttSettings &settings);

}  // namespace epd_dash
