/*
 * Fills the broker settings from the layout's table and checks the names that end up inside
 * topics. The readers share one TableReader and one settings object: an absent key leaves the
 * value already there, a wrong one adds an error, and reading goes on, so one pass can report
 * several mistakes. A value that fails its check here is still stored, so the settings count only
 * when no error was added. A panel left without a name gets one from the host.
 */
#include "mqtt_table.h"

#include <unistd.h>

#include "table_reader.h"

namespace epd_dash {

bool valid_topic_level(const std::string &name)
{
    if (name.empty() || name.size() > 64 || name[0] == '$') return false;
    for (char c : name) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there, and a
        // UTF-8 name such as 'küche' would be refused as if it held control characters.
        if (c == '+' || c == '#' || c == '/' || c == '\0' || (unsigned char)c < 0x20) return false;
    }
    return true;
}

bool valid_topic_filter(const std::string &filter)
{
    if (filter.empty() || filter.size() > 1024) return false;
    size_t start = 0;
    while (true) {
        const size_t slash = filter.find('/', start);
        // At the last level slash is npos, and npos - start is still more than what is left, so
        // substr takes the rest. 'a/' gives 'a' and then an empty level, which a filter may have.
        const std::string level = filter.substr(start, slash - start);
        const bool wild = level.find_first_of("+#") != std::string::npos;
        // 'a+/b' fails here, its first level being two characters with a wildcard among them;
        // 'a/#/b' fails at the next check, because a slash still follows the '#'.
        if (wild && level.size() != 1) return false;
        if (level == "#" && slash != std::string::npos) return false;
        if (level.find('\0') != std::string::npos) return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

namespace {

// The base may have levels of its own ("home/panels"), each a valid level.
bool valid_base(const std::string &base)
{
    if (base.empty() || base.size() > 128) return false;
    size_t start = 0;
    while (true) {
        const size_t slash = base.find('/', start);
        // An empty level fails as well, so a leading, trailing or doubled slash is refused:
        // 'home/' gives 'home' and then an empty string. A '$' may not begin a later level either.
        if (!valid_topic_level(base.substr(start, slash - start))) return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

void read_identity(TableReader &r, MqttSettings &m)
{
    if (auto v = r.string("base")) {
        m.base = *v;
        if (!valid_base(m.base)) r.error(r.place("base"), "'base' must be topic levels without + # or a leading $");
    }
    if (auto v = r.string("panel")) {
        m.panel = *v;
        if (!valid_topic_level(m.panel)) r.error(r.place("panel"), "'panel' must be one topic level: no / + # or leading $");
    }
    if (auto v = r.strings("groups")) {
        // Each bad group gets its own error, so several wrong names show up in one go.
        for (const std::string &g : *v) {
            if (!valid_topic_level(g)) r.error(r.place("groups"), "group '" + g + "' must be one topic level: no / + # or leading $");
        }
        m.groups = *v;
    }
    if (auto v = r.string("client_id")) {
        m.client_id = *v;
        if (m.client_id.empty() || m.client_id.size() > 128) r.error(r.place("client_id"), "'client_id' must be 1 to 128 characters");
    }
    if (auto v = r.string("discovery_prefix")) {
        m.discovery_prefix = *v;
        if (!valid_base(m.discovery_prefix)) r.error(r.place("discovery_prefix"), "'discovery_prefix' must be topic levels without + # or a leading $");
    }
    if (auto v = r.boolean("discovery")) m.discovery = *v;
}

void read_connection(TableReader &r, MqttSettings &m)
{
    if (auto v = r.string("host")) {
        m.host = *v;
        if (m.host.empty()) r.error(r.place("host"), "'host' is empty");
    }
    if (auto v = r.integer("port", 1, 65535)) m.port = int(*v);
    if (auto v = r.string("username")) m.username = *v;
    if (r.has("password")) {
        r.node("password");
        r.error(r.place("password"), "a password is never written in the layout: put it in a file and name it in 'password_file'");
    }
    if (auto v = r.string("password_file")) m.password_file = *v;
    // Stands after both reads, so the order of the two keys in the table makes no difference.
    if (!m.password_file.empty() && m.username.empty()) r.error(r.place("password_file"), "'password_file' needs a 'username'");
    if (auto v = r.string("ca_file")) m.ca_file = *v;
    // The choice comes back as a position in the list: 0 for 3.1.1, stored as 3, and 1 for 5.
    if (auto v = r.choice("protocol", {"3.1.1", "5"})) m.protocol = *v == 0 ? 3 : 5;
    if (auto v = r.integer("keep_alive", 5, 3600)) m.keep_alive = int(*v);
    if (auto v = r.integer("qos", 0, 2)) m.qos = int(*v);
    if (auto v = r.integer("session_expiry", 0, 365 * 24 * 3600)) m.session_expiry = uint32_t(*v);
    if (auto v = r.number("reconnect_min", 1, 3600)) m.reconnect_min = *v;
    if (auto v = r.number("reconnect_max", 1, 24 * 3600)) m.reconnect_max = *v;
    // Compares the final values, whether given or default: reconnect_min = 300 alone is refused
    // while the maximum is still the default 120.
    if (m.reconnect_max < m.reconnect_min) r.error(r.place("reconnect_max"), "'reconnect_max' must not be below 'reconnect_min'");
}

void read_limits(TableReader &r, MqttSettings &m)
{
    if (auto v = r.integer("max_bytes", 1, 256 << 20)) m.max_bytes = uint64_t(*v);
    if (auto v = r.integer("max_pixels", 1, 100000000)) m.max_pixels = uint64_t(*v);
    if (auto v = r.string("options")) m.options = *v;
    if (auto v = r.boolean("publish_glass")) m.publish_glass = *v;
}

}  // namespace

void read_mqtt_table(const toml::table &table, MqttSettings &settings, std::vector<LayoutError> &errors)
{
    TableReader r(table, "[mqtt]", errors);
    read_connection(r, settings);
    read_identity(r, settings);
    read_limits(r, settings);
    r.finish();
}

std::string panel_name(const MqttSettings &settings)
{
    if (!settings.panel.empty()) return settings.panel;
    // Zeroed, with the last byte kept out of the call, so the name ends in a null even if the
    // system cuts it short.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "panel";
    std::string name(host);
    for (char &c : name) {
        // Turns what would split a topic or act as a wildcard into '_', and dots too: 'attic.lan'
        // becomes 'attic_lan'. A name set in the layout is returned as it is.
        if (c == '+' || c == '#' || c == '/' || c == '$' || c == '.') c = '_';
    }
    return name;
}

}  // namespace epd_dash
