/*
 * Builds the topics a panel listens on and maps an incoming topic back to a command. Both
 * directions walk the same list of prefixes, the panel's own first and then its groups', so a leaf
 * added to the filters needs its case in the parser too.
 */
#include "mqtt_topics.h"

namespace epd_dash {

PanelTopics::PanelTopics(const MqttSettings &settings)
    : own_(settings.base + "/" + settings.panel), discovery_prefix_(settings.discovery_prefix)
{
    prefixes_.push_back(own_);
    for (const std::string &g : settings.groups) prefixes_.push_back(settings.base + "/group/" + g);
}

std::vector<std::string> PanelTopics::push_filters() const
{
    std::vector<std::string> out;
    for (const std::string &p : prefixes_) {
        for (const char *leaf : {"/picture/set", "/picture/clear", "/text/+/set", "/screen/set", "/refresh/set"}) {
            out.push_back(p + leaf);
        }
    }
    return out;
}

PushCommand PanelTopics::parse(const std::string &topic) const
{
    PushCommand c;
    for (const std::string &p : prefixes_) {
        // The slash test keeps 'epd/attic2/screen/set' from matching the prefix 'epd/attic'; the
        // length test makes sure that something follows the slash.
        if (topic.size() <= p.size() + 1 || topic.compare(0, p.size(), p) != 0 || topic[p.size()] != '/') continue;
        const std::string rest = topic.substr(p.size() + 1);
        if (rest == "picture/set") c.kind = PushCommand::Picture;
        if (rest == "picture/clear") c.kind = PushCommand::PictureClear;
        if (rest == "screen/set") c.kind = PushCommand::Screen;
        if (rest == "refresh/set") c.kind = PushCommand::Refresh;
        const std::string lead = "text/", tail = "/set";
        // For 'text/clock/set' the slot is the 14 - 5 - 4 = 5 characters from position 5, 'clock'.
        // 'text//set' is no longer than lead and tail together, so an empty slot is no command.
        if (rest.size() > lead.size() + tail.size() && rest.compare(0, lead.size(), lead) == 0 &&
            rest.compare(rest.size() - tail.size(), tail.size(), tail) == 0) {
            c.slot = rest.substr(lead.size(), rest.size() - lead.size() - tail.size());
            if (c.slot.find('/') == std::string::npos) c.kind = PushCommand::Text;
        }
        if (c.kind != PushCommand::None) return c;
    }
    return c;
}

}  // namespace epd_dash
