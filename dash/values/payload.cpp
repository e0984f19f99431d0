/*
 * Turns the bytes of a source's answer into a Value, and finds single items inside such a Value.
 * decode_payload picks picture, JSON or text by the wanted format and, with Auto, by the bytes
 * themselves; nesting and a PNG's stated size are checked before the parser or decoder runs.
 * resolve later walks a path through the stored Value and gives the text found there, with a
 * number where it reads as one.
 */
#include <cmath>
#include <cstdlib>

#include "picture_input.h"
#include "utf8_sequence.h"
#include "value.h"

namespace epd_dash {

namespace {

// Pictures of more pixels are refused before they are decoded: a source's picture fills at
// most a 250 x 250 box, and a Pi Zero has 512 MB.
constexpr uint64_t kMaxPicturePixels = 8u * 1024u * 1024u;
// The 65th open bracket is refused. Json::dump calls itself once a level, so this also bounds its
// stack for values decoded here.
constexpr int kMaxJsonDepth = 64;

// Counts brackets without parsing, so the depth is known before Json::parse runs. Brackets inside
// strings do not count: {"a":"[["} is 1 deep. Malformed text may pass here; the parser judges it.
bool too_deep(const std::string &text)
{
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (in_string) {
            // Steps over the escaped character, so that \" does not end the string.
            if (c == '\\') i++;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return true;
        } else if (c == ']' || c == '}') {
            depth--;
        }
    }
    return false;
}

// Reads width and height, two big-endian numbers at bytes 16 and 20, where PNG's first chunk holds
// them. The caller checks the signature first.
bool png_size(const std::string &b, uint64_t &pixels)
{
    if (b.size() < 24) return false;
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
               uint32_t(uint8_t(b[at + 3]));
    };
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
    pixels = uint64_t(be32(16)) * be32(20);
    return true;
}

bool decode_picture_value(const std::string &bytes, Value &out, std::string &why)
{
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
    uint64_t pixels = 0;
    // A PNG of 4000 x 3000 is 12,000,000 pixels, over the 8,388,608 allowed, and stops here. For a
    // JPEG the limit is handed to decode_picture instead.
    if (epd_image::looks_like_png(data, bytes.size()) && png_size(bytes, pixels) && pixels > kMaxPicturePixels) {
        why = "a picture of " + std::to_string(pixels) + " pixels, more than the " +
              std::to_string(kMaxPicturePixels) + " taken";
        return false;
    }
    epd_convert::Decoded decoded;
    epd_convert::DecodeNeed need;
    need.width = 250;
    need.height = 250;
    // Decoding only proves that the picture can be read: the result is dropped and the original
    // bytes are kept, shared between copies of the Value.
    if (!epd_convert::decode_picture(data, bytes.size(), need, decoded, why, kMaxPicturePixels)) return false;
    out.kind = ValueKind::Picture;
    out.picture = std::make_shared<const std::string>(bytes);
    return true;
}

std::string json_text(const Json &j)
{
    if (j.is_string()) return valid_utf8(j.string());
    if (j.is_boolean()) return j.boolean() ? "true" : "false";
    if (j.is_null()) return "";
    // Integers go before the general number case, whose 15 digits would round long ones. Those 15
    // digits hide binary noise: 0.1 + 0.2 shows as 0.3.
    if (j.is_integer()) return j.dump();
    if (j.is_number()) {
        char s[64];
        snprintf(s, sizeof s, "%.15g", j.number());
        return s;
    }
    return j.dump();
}

}  // namespace

std::string valid_utf8(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const size_t n = epd_image::utf8_sequence_at(s, i, size);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            i++;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

bool decode_payload(const std::string &bytes, Payload format, Value &out, std::string &why)
{
    // Cleared first, so that a refused answer leaves kind None and not an earlier value.
    out = Value{};
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
    const bool picture_signature = epd_image::looks_like_png(data, bytes.size()) || epd_convert::looks_like_jpeg(data, bytes.size());
    if (format == Payload::Picture || (format == Payload::Auto && picture_signature)) {
        if (!picture_signature) {
            why = "the answer is no PNG or JPEG picture";
            return false;
        }
        return decode_picture_value(bytes, out, why);
    }
    const size_t first = bytes.find_first_not_of(" \t\r\n");
    // With Auto a bare 21.5 stays text. An answer that starts with a brace or bracket but does not
    // parse is refused, not taken as text.
    const bool looks_json = first != std::string::npos && (bytes[first] == '{' || bytes[first] == '[');
    if (format == Payload::Json || (format == Payload::Auto && looks_json)) {
        if (too_deep(bytes)) {
            why = "JSON nested more than " + std::to_string(kMaxJsonDepth) + " deep";
            return false;
        }
        Json j;
        std::string unused;
        if (!Json::parse(bytes, j, unused)) {
            why = "the answer is no valid JSON";
            return false;
        }
        out.kind = ValueKind::Json;
        out.json = std::move(j);
        return true;
    }
    out.kind = ValueKind::Text;
    out.text = valid_utf8(bytes);
    while (!out.text.empty() && (out.text.back() == '\n' || out.text.back() == '\r')) out.text.pop_back();
    return true;
}

Resolved resolve(const Value &value, const std::vector<std::string> &path)
{
    Resolved r;
    if (value.kind == ValueKind::Text) {
        if (!path.empty()) return r;
        r.found = true;
        r.text = value.text;
    } else if (value.kind == ValueKind::Json) {
        const Json *at = &value.json;
        for (const std::string &step : path) {
            if (at->is_object()) {
                at = at->find(step);
                if (!at) return r;
            } else if (at->is_array()) {
                char *end = nullptr;
                const unsigned long i = strtoul(step.c_str(), &end, 10);
                // An empty step needs its own test, as strtoul then stops at the closing zero too.
                // "-1" wraps to a huge index and fails the range check.
                if (*end != '\0' || step.empty() || i >= at->items().size()) return r;
                at = &at->items()[i];
            } else {
                return r;
            }
        }
        r.found = true;
        r.text = json_text(*at);
        // The number is taken straight from the JSON, not from the text, which may be rounded.
        if (at->is_number()) {
            r.number = at->number();
            return r;
        }
        if (at->is_boolean()) {
            r.number = at->boolean() ? 1 : 0;
            return r;
        }
    } else {
        return r;
    }
    // Text that is a number whole (" 21.5\n" from a sensor's file) counts as one.
    const char *s = r.text.c_str();
    char *end = nullptr;
    const double v = strtod(s, &end);
    // JSON strings come here too: "21.5" gives a number, "21.5 C" none. strtod also accepts "inf"
    // and "nan", which isfinite drops.
    if (end != s) {
        while (*end == ' ' || *end == '\t') end++;
        if (*end == '\0' && std::isfinite(v)) r.number = v;
    }
    return r;
}

}  // namespace epd_dash
