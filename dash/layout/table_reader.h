// Reads the keys of one TOML table with their types and ranges checked, each error with
// the line and column of the value at fault; keys nobody asked for are errors at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "layout.h"

namespace epd_dash {

Place place_of(const toml::node &node);

// A name a layout gives a source or a widget: 1 to 64 letters, digits, _ or -.
bool valid_name(const std::string &name);

class TableReader {
public:
    // `what` names the table in messages ("widget 3 (text)").
    TableReader(const toml::table &table, std::string what, std::vector<LayoutError> &errors);

    bool has(const std::string &key) const { return table_.contains(key); }
    const toml::node *node(const std::string &key);
    Place place(const std::string &key) const;
    Place place() const { return place_of(table_); }

    std::optional<std::string> string(const std::string &key, bool required = false);
    std::optional<int64_t> integer(const std::string &key, int64_t min, int64_t max, bool required = false);
    // An integer or a float.
    std::optional<double> number(const std::string &key, double min, double max, bool required = false);
    std::optional<bool> boolean(const std::string &key);
    // One of `choices`; the index of the one given.
    std::optional<size_t> choice(const std::string &key, const std::vector<std::string> &choices);
    // A string, or an array of strings.
    std::optional<std::vector<std::string>> strings(const std::string &key, bool *was_array = nullptr);

    void error(Place at, const std::string &message);
    // Every key that was not read is an error.
    void finish();

private:
    bool wrong_type(const std::string &key, const char *wanted);

    const toml::table &table_;
    std::string what_;
    std::vector<LayoutError> &errors_;
    std::set<std::string> read_;
};

}  // namespace epd_dash
