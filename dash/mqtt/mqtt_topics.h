// The topics of one panel: what it publishes under <base>/<panel>/, and what it takes pushed
// there or under <base>/group/<name>/ for each of its groups.
#pragma once

#include <string>
#include <vector>

#include "mqtt_settings.h"

namespace epd_dash {

struct PushCommand {
    enum Kind {
        None,
        Picture,
        PictureClear,
        Text,
        Screen,
        Refresh
    } kind = None;
    std::string slot;  // Text
};

class PanelTopics {
public:
    // `settings` with the panel's name resolved.
    explicit PanelTopics(const MqttSettings &settings);

    std::string own(const std::string &leaf) const { return own_ + "/" + leaf; }
    std::string state() const { return own("state"); }
    std::string glass() const { return own("glass"); }
    std::string availability() const { return own("availability"); }
    std::string discovery_status() const { return discovery_prefix_ + "/status"; }

    // The filters a panel subscribes to for pushes, its own and its groups'.
    std::vector<std::string> push_filters() const;
    // What a topic asks for; None for a topic no push of this panel.
    PushCommand parse(const std::string &topic) const;

private:
    std::string own_;
    std::vector<std::string> prefixes_;  // own_ and each group's
    std::string discovery_prefix_;
};

}  // namespace epd_dash
