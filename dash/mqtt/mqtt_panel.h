// A dashboard on a broker: the pushes that come (pictures, slots' text, the screen, a
// refresh) and the messages for mqtt sources go to the dashboard; what it shows goes back
// out retained (state, the glass as a PNG), with Home Assistant's discovery configs after
// each connect and whenever Home Assistant comes online.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "dashboard.h"
#include "mqtt_link.h"
#include "mqtt_topics.h"

namespace epd_dash {

class MqttPanel {
public:
    // Null with `why` when the layout's [mqtt] table cannot work.
    static std::unique_ptr<MqttPanel> open(const Layout &layout, FILE *log, std::string &why);

    // After a reload: the same connection when the broker's settings and the topics are the
    // same (the discovery configs go out again, the layout's slots and screens may differ),
    // else a new one; none when the layout has no [mqtt] any more.
    static void follow_layout(std::unique_ptr<MqttPanel> &panel, const Layout &layout, FILE *log);

    int wake_fd() const { return link_->wake_fd(); }
    // Hands what came to `dashboard`.
    void take(Dashboard &dashboard);
    // Publishes the state and the glass when they changed (or after a connect).
    void report(const Dashboard &dashboard, double now);

private:
    MqttPanel(const Layout &layout, const MqttSettings &settings, FILE *log);
    // What the connection depends on: the settings and the topics subscribed.
    static std::string link_key(const MqttSettings &settings, const std::vector<std::string> &filters);
    static std::vector<std::string> filters_of(const Layout &layout, const PanelTopics &topics, const MqttSettings &settings);
    void push(Dashboard &dashboard, const PushCommand &command, const MqttMessage &message);
    void refuse(const std::string &topic, const std::string &why);
    void publish_discovery(const Layout &layout);

    MqttSettings settings_;
    PanelTopics topics_;
    std::unique_ptr<MqttLink> link_;
    FILE *log_;
    std::string last_picture_;  // the payload shown, so that a repeat is not decoded again
    std::string last_error_;
    double last_error_at_ = -1;
    std::string state_sent_;
    std::vector<uint8_t> glass_sent_;
    bool announce_ = false;
    std::string key_;
};

}  // namespace epd_dash
