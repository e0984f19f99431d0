/*
 * Builds the retained config messages from which Home Assistant creates the panel's entities.
 * discovery_configs fills a Configs helper, whose add() completes each entity with the shared keys
 * and appends a topic and JSON pair. The entities read their values from the one state JSON that
 * MqttPanel::report publishes, so the templates here and the keys written there must change
 * together.
 */
#include "ha_discovery.h"

#include <set>

#include <epd2in13.hpp>

#include "json.h"

namespace epd_dash {

namespace {

struct Configs {
    const MqttSettings &settings;
    const PanelTopics &topics;
    Json device;
    std::vector<std::pair<std::string, std::string>> out;

    // The shared keys are written last and replace any of the same name in `config`. With prefix
    // "homeassistant", panel "hall", component "text" and object "text_note", the topic is
    // "homeassistant/text/epd_hall/text_note/config" and the unique_id "epd_hall_text_note". Home
    // Assistant knows an entity by its unique_id, so changing how it is formed makes new entities.
    void add(const std::string &component, const std::string &object, const std::string &name, Json config)
    {
        const std::string id = settings.panel + "_" + object;
        config["name"] = name;
        config["unique_id"] = "epd_" + id;
        config["object_id"] = "epd_" + id;
        config["device"] = device;
        config["availability_topic"] = topics.availability();
        config["payload_available"] = "online";
        config["payload_not_available"] = "offline";
        config["qos"] = settings.qos;
        out.emplace_back(settings.discovery_prefix + "/" + component + "/epd_" + settings.panel + "/" + object + "/config",
                         config.dump());
    }
};

}  // namespace

std::vector<std::pair<std::string, std::string>> discovery_configs(const Layout &layout, const MqttSettings &settings,
                                                                   const PanelTopics &topics)
{
    Configs c{settings, topics, {}, {}};
    // Must be filled before the first add(), which puts it into each config; the common identifier
    // is what groups the entities under one device.
    c.device = Json::object({{"identifiers", Json::array({"epd_" + settings.panel})},
                             {"name", settings.panel},
                             {"model", "2.13-inch three-colour e-paper panel"},
                             {"manufacturer", "epd2in13"},
                             {"sw_version", epd_version_text()}});
    c.add("image", "glass", "Glass", Json::object({{"image_topic", topics.glass()}, {"content_type", "image/png"}}));
    // Widgets may share a slot; the set gives one text entity per slot, in sorted order whatever
    // the order of the widgets.
    std::set<std::string> slots;
    for (const WidgetSpec &w : layout.widgets) {
        if (!w.slot.empty()) slots.insert(w.slot);
    }
    for (const std::string &slot : slots) {
        c.add("text", "text_" + slot, "Text " + slot,
              Json::object({{"command_topic", topics.own("text/" + slot + "/set")},
                            {"state_topic", topics.state()},
                            {"value_template", "{{ value_json.slots['" + slot + "'] | default('') }}"},
                            {"max", 255}}));
    }
    // A layout without screens gets no select, which would have no options to offer.
    if (!layout.screens.empty()) {
        Json options = Json::array();
        for (const ScreenSpec &s : layout.screens) options.push_back(s.name);
        c.add("select", "screen", "Screen",
              Json::object({{"command_topic", topics.own("screen/set")},
                            {"state_topic", topics.state()},
                            {"value_template", "{{ value_json.screen }}"},
                            {"options", options}}));
    }
    // MqttPanel::push acts on the topic alone for a refresh and does not look at the payload.
    c.add("button", "refresh", "Full refresh",
          Json::object({{"command_topic", topics.own("refresh/set")}, {"payload_press", "PRESS"}}));
    // The state topic serves twice: the template picks the time, and the whole JSON becomes the
    // entity's attributes.
    c.add("sensor", "last_refresh", "Last refresh",
          Json::object({{"state_topic", topics.state()},
                        {"device_class", "timestamp"},
                        {"value_template", "{{ value_json.refreshed_at }}"},
                        {"json_attributes_topic", topics.state()}}));
    c.add("binary_sensor", "problem", "Problem",
          Json::object({{"state_topic", topics.state()},
                        {"device_class", "problem"},
                        {"value_template", "{{ 'ON' if value_json.problem else 'OFF' }}"}}));
    return c.out;
}

}  // namespace epd_dash
