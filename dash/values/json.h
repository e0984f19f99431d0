// JSON as the dashboard holds it: what a source sends, read strictly (RFC 8259), and what the
// dashboard publishes. Objects keep their keys sorted and each once, so a value is written the
// same way whatever order it came in. Small on purpose: it is reached from many files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace epd_dash {

class Json {
public:
    using Items = std::vector<Json>;
    using Members = std::vector<std::pair<std::string, Json>>;  // sorted by key, each key once

    Json() = default;  // null
    Json(std::nullptr_t) {}
    Json(bool value) : value_(value) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Json(T value)
    {
        if constexpr (std::is_signed_v<T>) value_ = static_cast<int64_t>(value);
        else value_ = static_cast<uint64_t>(value);
    }
    Json(double value) : value_(value) {}
    Json(std::string text) : value_(std::move(text)) {}
    Json(const char *text) : value_(text ? Value(std::string(text)) : Value()) {}
    Json(const std::vector<std::string> &texts);  // an array of strings
    // Out of line: copying, moving and ending a value walk every alternative of the variant,
    // code each file that holds a Json would otherwise compile again.
    Json(const Json &other);
    Json(Json &&other) noexcept;
    Json &operator=(const Json &other);
    Json &operator=(Json &&other) noexcept;
    ~Json();

    static Json array(Items items = {});
    // Of members in any order; of a key given twice the last counts.
    static Json object(Members members = {});

    bool is_null() const { return value_.index() == kNull; }
    bool is_boolean() const { return value_.index() == kBoolean; }
    bool is_integer() const { return value_.index() == kInteger || value_.index() == kUnsigned; }
    bool is_number() const { return is_integer() || value_.index() == kReal; }
    bool is_string() const { return value_.index() == kString; }
    bool is_array() const { return value_.index() == kArray; }
    bool is_object() const { return value_.index() == kObject; }

    // Each for a value of its kind only.
    bool boolean() const { return std::get<bool>(value_); }
    double number() const;
    const std::string &string() const { return std::get<std::string>(value_); }
    const Items &items() const { return std::get<Items>(value_); }
    const Members &members() const { return std::get<Members>(value_); }
    // An object's member, or null when it has no such key (or is no object).
    const Json *find(const std::string &key) const;

    // An object's member, made null when it is not there; a null value becomes an object.
    Json &operator[](const std::string &key);
    // A null value becomes an array.
    void push_back(Json item);

    // Compact JSON: no spaces, integers whole, other numbers in the fewest digits that read
    // back the same (a whole one with ".0"), NaN and infinity as null, control characters
    // escaped, bytes that are not UTF-8 as U+FFFD.
    std::string dump() const;
    void dump(std::string &out) const;

    // `text` as one JSON value, with nothing but white space around it. False with `why` for
    // what is not JSON, a string that is not UTF-8, a number too large for a double, or
    // arrays and objects nested more than `max_depth` deep.
    static bool parse(const std::string &text, Json &out, std::string &why, int max_depth = 512);

private:
    using Value = std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, Items, Members>;
    enum : size_t {
        kNull,
        kBoolean,
        kInteger,
        kUnsigned,
        kReal,
        kString,
        kArray,
        kObject
    };

    Value value_;
};

}  // namespace epd_dash
