/*
 * Takes a pushed payload from bytes to a drawn canvas. An envelope is opened first, then the
 * picture passes a size check on its header, is decoded, measured again and converted to the
 * glass's size. Each step that fails fills the reason and ends the work, and the canvas is drawn
 * on only after the last of them.
 */
#include "pushed_picture.h"

#include "json.h"
#include "picture_input.h"

namespace epd_dash {

namespace {

bool base64_decode(const std::string &text, std::string &out)
{
    out.clear();
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=' || c == '\n' || c == '\r') continue;
        else return false;
        // Six bits come in per character and a byte goes out once eight are there. 'TQ==' brings
        // 19 and 16, so 12 bits: the top eight give 77, 'M', and the four left over are dropped.
        // Old bits shifted out of the 32 were already written.
        bits = (bits << 6) | uint32_t(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(char((bits >> count) & 0xff));
        }
    }
    return true;
}

// The envelope's picture and options; any other key is refused, so a typing error is seen.
bool open_envelope(const std::string &payload, std::string &bytes, std::string &options, std::string &why)
{
    Json j;
    std::string unused;
    if (!Json::parse(payload, j, unused) || !j.is_object()) {
        why = "the picture's envelope is no JSON object";
        return false;
    }
    for (const auto &[key, value] : j.members()) {
        if (key != "picture" && key != "options") {
            why = "the picture's envelope has an unknown key '" + key + "' (it takes picture and options)";
            return false;
        }
    }
    const Json *picture = j.find("picture");
    if (!picture || !picture->is_string() || !base64_decode(picture->string(), bytes)) {
        why = "the picture's envelope needs 'picture', the PNG or JPEG bytes in base64";
        return false;
    }
    if (const Json *given = j.find("options")) {
        if (!given->is_string()) {
            why = "the picture's envelope: 'options' must be a string";
            return false;
        }
        // Replaces the layout's options as a whole rather than adding to them; without this key
        // the caller's string stays as it was.
        options = given->string();
    }
    return true;
}

uint32_t big_endian(const std::string &b, size_t at)
{
    // Each byte goes through unsigned char, or a signed one from 0x80 up would spread ones over
    // the higher bytes. The caller makes sure that four bytes are there from `at`.
    return uint32_t((unsigned char)b[at]) << 24 | uint32_t((unsigned char)b[at + 1]) << 16 |
           uint32_t((unsigned char)b[at + 2]) << 8 | uint32_t((unsigned char)b[at + 3]);
}

// A PNG's size is in its header: a small file that inflates to a huge picture is refused
// before any of it is inflated.
bool png_within(const std::string &bytes, uint64_t max_pixels, std::string &why)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    // Anything that is not a PNG with 24 bytes passes here and is left to the decoder and the
    // check after it. The 24 cover the height, read from bytes 20 to 23.
    if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0) return true;
    const uint64_t w = big_endian(bytes, 16), h = big_endian(bytes, 20);
    // Two 32-bit sizes cannot overflow the 64-bit product. With the default limit of 16777216, a
    // picture of 5000 x 5000 is refused at 25000000.
    if (w * h <= max_pixels) return true;
    why = "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is over the limit of " +
          std::to_string(max_pixels) + " pixels";
    return false;
}

}  // namespace

bool convert_pushed_picture(const std::string &payload, const MqttSettings &settings, epd::Canvas &glass,
                            std::string &why)
{
    if (payload.empty()) {
        why = "an empty picture (0 bytes)";
        return false;
    }
    std::string bytes, options = settings.options;
    const std::string *picture = &payload;
    // The first byte settles the form: a PNG starts with 0x89 and a JPEG with 0xFF, so neither can
    // be taken for an envelope.
    if (payload[0] == '{') {
        if (!open_envelope(payload, bytes, options, why)) return false;
        picture = &bytes;
    }
    if (!png_within(*picture, settings.max_pixels, why)) return false;
    epd_convert::Decoded decoded;
    epd_convert::DecodeNeed need;
    need.width = uint32_t(glass.width());
    need.height = uint32_t(glass.height());
    if (!epd_convert::decode_picture(reinterpret_cast<const uint8_t *>(picture->data()), picture->size(), need, decoded, why,
                                     settings.max_pixels)) {
        return false;
    }
    // Covers what the header check let through, such as a JPEG. The cast comes before the product,
    // so it is worked out in 64 bits.
    if (uint64_t(decoded.pixels.width) * decoded.pixels.height > settings.max_pixels) {
        why = "the picture is over the limit of " + std::to_string(settings.max_pixels) + " pixels";
        return false;
    }
    epd::Picture p = epd::picture_from_pixels(decoded.pixels.pixels.data(), int32_t(decoded.pixels.width),
                                              int32_t(decoded.pixels.height), int32_t(decoded.pixels.width * 4),
                                              EPD_PIXELS_RGBA, glass.width(), glass.height(), options);
    if (!p) {
        why = p.why().empty() ? epd::describe(p.error()) : p.why();
        return false;
    }
    // Drawing waits until nothing can be refused any more; clearing earlier would lose the old
    // content to a bad push.
    glass.clear(epd::Colour::White);
    glass.picture(0, 0, p);
    return true;
}

}  // namespace epd_dash
