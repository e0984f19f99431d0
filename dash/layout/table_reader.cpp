/*
 * Gives typed access to one TOML table and gathers what is wrong with it. The typed readers fetch
 * their value through node(), which notes the key as read, and finish() compares these notes with
 * the keys present; it must therefore come after the last read. A typed reader returns nothing
 * both for an absent key and for a bad value, but an absent key adds an error only when it is
 * required.
 */
#include "table_reader.h"

#include <cmath>

namespace epd_dash {

Place place_of(const toml::node &node)
{
    const toml::source_region &r = node.source();
    return Place{r.begin.line, r.begin.column};
}

// Only references to the table and the error list are kept, so both must outlive the reader.
TableReader::TableReader(const toml::table &table, std::string what, std::vector<LayoutError> &errors)
    : table_(table), what_(std::move(what)), errors_(errors)
{
}

// Notes the key even when the table lacks it, and returns null then. has() and place() do not note
// it, so a key merely tested with them still ends as unknown.
const toml::node *TableReader::node(const std::string &key)
{
    read_.insert(key);
    return table_.get(key);
}

// An absent key has no place of its own, so the table's stands in for it.
Place TableReader::place(const std::string &key) const
{
    const toml::node *n = table_.get(key);
    return n ? place_of(*n) : place();
}

void TableReader::error(Place at, const std::string &message)
{
    errors_.push_back(LayoutError{at, what_ + ": " + message});
}

bool TableReader::wrong_type(const std::string &key, const char *wanted)
{
    error(place(key), "'" + key + "' must be " + wanted);
    return false;
}

std::optional<std::string> TableReader::string(const std::string &key, bool required)
{
    const toml::node *n = node(key);
    if (!n) {
        if (required) error(place(), "'" + key + "' is missing");
        return std::nullopt;
    }
    if (!n->is_string()) {
        wrong_type(key, "a string");
        return std::nullopt;
    }
    return *n->value<std::string>();
}

std::optional<int64_t> TableReader::integer(const std::string &key, int64_t min, int64_t max, bool required)
{
    const toml::node *n = node(key);
    if (!n) {
        if (required) error(place(), "'" + key + "' is missing");
        return std::nullopt;
    }
    if (!n->is_integer()) {
        wrong_type(key, "a whole number");
        return std::nullopt;
    }
    const int64_t v = *n->value<int64_t>();
    if (v < min || v > max) {
        error(place(key), "'" + key + "' must be from " + std::to_string(min) + " to " + std::to_string(max) +
                              ", not " + std::to_string(v));
        return std::nullopt;
    }
    return v;
}

std::optional<double> TableReader::number(const std::string &key, double min, double max, bool required)
{
    const toml::node *n = node(key);
    if (!n) {
        if (required) error(place(), "'" + key + "' is missing");
        return std::nullopt;
    }
    if (!n->is_number()) {
        wrong_type(key, "a number");
        return std::nullopt;
    }
    const double v = n->is_integer() ? double(*n->value<int64_t>()) : *n->value<double>();
    // TOML has inf and nan as floats. Both comparisons are false for nan, so without isfinite it
    // would pass.
    if (!std::isfinite(v) || v < min || v > max) {
        char range[96];
        snprintf(range, sizeof range, "from %g to %g", min, max);
        error(place(key), "'" + key + "' must be " + range);
        return std::nullopt;
    }
    return v;
}

std::optional<bool> TableReader::boolean(const std::string &key)
{
    const toml::node *n = node(key);
    if (!n) return std::nullopt;
    if (!n->is_boolean()) {
        wrong_type(key, "true or false");
        return std::nullopt;
    }
    return *n->value<bool>();
}

// Matches letter for letter, case included. `list` is complete only when nothing matched, the one
// case that prints it.
std::optional<size_t> TableReader::choice(const std::string &key, const std::vector<std::string> &choices)
{
    const std::optional<std::string> s = string(key);
    if (!s) return std::nullopt;
    std::string list;
    for (size_t i = 0; i < choices.size(); i++) {
        if (*s == choices[i]) return i;
        list += (i ? ", " : "") + choices[i];
    }
    error(place(key), "'" + key + "' must be one of " + list + ", not '" + *s + "'");
    return std::nullopt;
}

std::optional<std::vector<std::string>> TableReader::strings(const std::string &key, bool *was_array)
{
    const toml::node *n = node(key);
    if (!n) return std::nullopt;
    // Set before the items are checked, and left untouched when the key is absent, so callers give
    // it a start value.
    if (was_array) *was_array = n->is_array();
    if (n->is_string()) return std::vector<std::string>{*n->value<std::string>()};
    if (!n->is_array()) {
        wrong_type(key, "a string or an array of strings");
        return std::nullopt;
    }
    // An empty array yields an empty list, not nothing; the caller decides whether that will do.
    std::vector<std::string> out;
    for (const toml::node &item : *n->as_array()) {
        if (!item.is_string()) {
            error(place_of(item), "'" + key + "' must hold strings only");
            return std::nullopt;
        }
        out.push_back(*item.value<std::string>());
    }
    return out;
}

void TableReader::finish()
{
    for (auto &&[key, value] : table_) {
        const std::string name(key.str());
        if (read_.count(name) == 0) {
            const toml::source_region &r = key.source();
            Place at{r.begin.line, r.begin.column};
            if (at.line == 0) at = place_of(value);
            error(at, "unknown key '" + name + "'");
        }
    }
}

bool valid_name(const std::string &name)
{
    // Works on bytes, so letters outside ASCII are refused. is_name_char in the template parser
    // takes the same characters; a dot is in neither, as it parts the names of an address.
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) {
            return false;
        }
    }
    return true;
}

}  // namespace epd_dash
