// What a source gave: text, JSON or a picture's bytes (checked to decode when taken).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json.h"
#include "layout.h"

namespace epd_dash {

enum class ValueKind {
    None,
    Text,
    Json,
    Picture
};

struct Value {
    ValueKind kind = ValueKind::None;
    std::string text;  // Text: valid UTF-8, without its last line feed
    Json json;
    std::shared_ptr<const std::string> picture;  // Picture: PNG or JPEG bytes
};

// What an address finds in a value.
struct Resolved {
    bool found = false;
    std::string text;              // as a person reads it
    std::optional<double> number;  // when it is a number, or text that reads as one
};

Resolved resolve(const Value &value, const std::vector<std::string> &path);

// Bytes as a source's value in `format`: pictures by their signature, JSON by its first
// character (with Auto), text otherwise. False with `why` for what is no such value: bad
// JSON, a picture that does not decode or is too large.
bool decode_payload(const std::string &bytes, Payload format, Value &out, std::string &why);

// Bytes that are not UTF-8 become U+FFFD.
std::string valid_utf8(const std::string &text);

}  // namespace epd_dash
