#include "json.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "utf8_sequence.h"

namespace epd_dash {

namespace {

bool key_less(const std::pair<std::string, Json> &a, const std::pair<std::string, Json> &b)
{
    return a.first < b.first;
}

// Sorted by key, of a key given twice the last kept.
void settle(Json::Members &members)
{
    std::stable_sort(members.begin(), members.end(), key_less);
    size_t kept = 0;
    for (size_t i = 0; i < members.size(); i++) {
        if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
        if (kept != i) members[kept] = std::move(members[i]);
        kept++;
    }
    members.resize(kept);
}

void append_utf8(std::string &out, uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3F));
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

void dump_string(const std::string &text, std::string &out)
{
    out += '"';
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = s[i];
        const size_t n = epd_image::utf8_sequence_at(s, i, text.size());
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            i++;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out.append(text, i, n);
            }
        }
        i += n;
    }
    out += '"';
}

// The fewest digits that read back as `value`, laid out as JavaScript-like readers expect:
// plain up to 15 digits before the point and 4 zeros after it, else with an exponent of at
// least two digits; a whole number keeps ".0" so that it reads back as no integer.
void dump_real(double value, std::string &out)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (std::signbit(value)) {
        out += '-';
        value = -value;
    }
    if (value == 0) {
        out += "0.0";
        return;
    }
    char text[64];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    const std::string scientific(text, r.ptr);
    const size_t e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int k = int(digits.size());
    const int n = std::atoi(scientific.c_str() + e + 1) + 1;  // the point's place after the first digit
    if (k <= n && n <= 15) {
        out += digits + std::string(size_t(n - k), '0') + ".0";
    } else if (0 < n && n <= 15) {
        out += digits.substr(0, size_t(n)) + "." + digits.substr(size_t(n));
    } else if (-4 < n && n <= 0) {
        out += "0." + std::string(size_t(-n), '0') + digits;
    } else {
        out += k == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
        const int exponent = n - 1;
        char tail[16];
        std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += tail;
    }
}

// A strict reader of one document: recursive, bounded by the depth it is given. As the
// library this replaced read it, a byte-order mark before the value is skipped and a NUL
// between tokens ends the text.
class Reader {
public:
    Reader(const std::string &text, int max_depth) : s_(text), max_depth_(max_depth), end_(text.size()) {}

    bool document(Json &out, std::string &why)
    {
        if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) at_ = 3;
        space();
        if (!value(out, 0)) {
            why = why_;
            return false;
        }
        space();
        if (at_ != end_) {
            why = failure("more after the value");
            return false;
        }
        return true;
    }

private:
    bool value(Json &out, int depth)
    {
        if (at_ >= end_) return fail("the text ends where a value should be");
        const char c = s_[at_];
        if (c == '{' || c == '[') {
            if (depth >= max_depth_) return fail("nested more than " + std::to_string(max_depth_) + " deep");
            return c == '{' ? object(out, depth + 1) : array(out, depth + 1);
        }
        if (c == '"') {
            std::string text;
            if (!string(text)) return false;
            out = Json(std::move(text));
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) return number(out);
        if (word("true")) out = Json(true);
        else if (word("false")) out = Json(false);
        else if (word("null")) out = Json();
        else return fail("no value here");
        return true;
    }

    bool object(Json &out, int depth)
    {
        at_++;  // {
        Json::Members members;
        space();
        if (take('}')) {
            out = Json::object();
            return true;
        }
        for (;;) {
            space();
            if (at_ >= end_ || s_[at_] != '"') return fail("a key should be here");
            std::string key;
            if (!string(key)) return false;
            space();
            if (!take(':')) return fail("':' should follow the key");
            space();
            Json member;
            if (!value(member, depth)) return false;
            members.emplace_back(std::move(key), std::move(member));
            space();
            if (take('}')) break;
            if (!take(',')) return fail("',' or '}' should be here");
        }
        out = Json::object(std::move(members));
        return true;
    }

    bool array(Json &out, int depth)
    {
        at_++;  // [
        Json::Items items;
        space();
        if (!take(']')) {
            for (;;) {
                space();
                Json item;
                if (!value(item, depth)) return false;
                items.push_back(std::move(item));
                space();
                if (take(']')) break;
                if (!take(',')) return fail("',' or ']' should be here");
            }
        }
        out = Json::array(std::move(items));
        return true;
    }

    bool string(std::string &out)
    {
        at_++;  // "
        const auto *u = reinterpret_cast<const unsigned char *>(s_.data());
        for (;;) {
            if (at_ >= end_) return fail("a string is not closed");
            const unsigned char c = u[at_];
            if (c == '"') {
                at_++;
                return true;
            }
            if (c < 0x20) return fail("a control character in a string");
            if (c == '\\') {
                if (!escape(out)) return false;
                continue;
            }
            const size_t n = epd_image::utf8_sequence_at(u, at_, end_);
            if (n == 0) return fail("a string is not UTF-8");
            out.append(s_, at_, n);
            at_ += n;
        }
    }

    bool escape(std::string &out)
    {
        at_++;  // backslash
        if (at_ >= end_) return fail("a string is not closed");
        const char c = s_[at_++];
        const char *simple = std::strchr("\"\\/bfnrt", c);
        if (c != '\0' && simple) {
            out += "\"\\/\b\f\n\r\t"[simple - "\"\\/bfnrt"];
            return true;
        }
        if (c != 'u') return fail("an unknown escape in a string");
        uint32_t code = 0;
        if (!hex4(code)) return false;
        if (code >= 0xDC00 && code <= 0xDFFF) return fail("a low surrogate alone");
        if (code >= 0xD800 && code <= 0xDBFF) {
            uint32_t low = 0;
            if (s_.compare(at_, 2, "\\u") != 0) return fail("a high surrogate alone");
            at_ += 2;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("a high surrogate alone");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, code);
        return true;
    }

    bool hex4(uint32_t &code)
    {
        for (int i = 0; i < 4; i++, at_++) {
            const char c = at_ < end_ ? s_[at_] : '\0';
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                           : c >= 'A' && c <= 'F'   ? c - 'A' + 10
                                                                                    : -1;
            if (digit < 0) return fail("\\u needs four hexadecimal digits");
            code = code << 4 | uint32_t(digit);
        }
        return true;
    }

    bool number(Json &out)
    {
        const size_t start = at_;
        take('-');
        if (take('0')) {
            // a leading zero stands alone
        } else if (!digits()) {
            return fail("a number needs digits");
        }
        bool whole = true;
        if (take('.')) {
            whole = false;
            if (!digits()) return fail("a number needs digits after its point");
        }
        if (take('e') || take('E')) {
            whole = false;
            if (!take('+')) take('-');
            if (!digits()) return fail("a number needs digits in its exponent");
        }
        const std::string token = s_.substr(start, at_ - start);
        if (whole) {
            // A whole number that fits 64 bits stays exact; a larger one becomes a double.
            char *end = nullptr;
            errno = 0;
            if (token[0] == '-') {
                const long long v = std::strtoll(token.c_str(), &end, 10);
                if (errno == 0) {
                    out = Json(static_cast<int64_t>(v));
                    return true;
                }
            } else {
                const unsigned long long v = std::strtoull(token.c_str(), &end, 10);
                if (errno == 0) {
                    out = Json(static_cast<uint64_t>(v));
                    return true;
                }
            }
        }
        const double v = std::strtod(token.c_str(), nullptr);
        if (!std::isfinite(v)) return fail("a number too large: " + token);
        out = Json(v);
        return true;
    }

    bool digits()
    {
        const size_t start = at_;
        while (at_ < end_ && s_[at_] >= '0' && s_[at_] <= '9') at_++;
        return at_ > start;
    }

    bool word(const char *w)
    {
        const size_t n = std::strlen(w);
        if (s_.compare(at_, n, w) != 0) return false;
        at_ += n;
        return true;
    }

    bool take(char c)
    {
        if (at_ < end_ && s_[at_] == c) {
            at_++;
            return true;
        }
        return false;
    }

    void space()
    {
        while (at_ < end_ && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) at_++;
        if (at_ < end_ && s_[at_] == '\0') end_ = at_;
    }

    std::string failure(const std::string &what) const { return what + " at byte " + std::to_string(at_ + 1); }

    bool fail(const std::string &what)
    {
        why_ = failure(what);
        return false;
    }

    const std::string &s_;
    const int max_depth_;
    size_t end_;  // of the text read
    size_t at_ = 0;
    std::string why_;
};

}  // namespace

Json::Json(const std::vector<std::string> &texts) : value_(Items(texts.begin(), texts.end())) {}

Json Json::array(Items items)
{
    Json j;
    j.value_ = std::move(items);
    return j;
}

Json Json::object(Members members)
{
    settle(members);
    Json j;
    j.value_ = std::move(members);
    return j;
}

double Json::number() const
{
    switch (value_.index()) {
    case kInteger: return double(std::get<int64_t>(value_));
    case kUnsigned: return double(std::get<uint64_t>(value_));
    default: return std::get<double>(value_);
    }
}

const Json *Json::find(const std::string &key) const
{
    if (!is_object()) return nullptr;
    const Members &m = members();
    const auto it = std::lower_bound(m.begin(), m.end(), std::pair<std::string, Json>(key, Json()), key_less);
    return it != m.end() && it->first == key ? &it->second : nullptr;
}

Json &Json::operator[](const std::string &key)
{
    if (is_null()) value_ = Members();
    Members &m = std::get<Members>(value_);
    auto it = std::lower_bound(m.begin(), m.end(), std::pair<std::string, Json>(key, Json()), key_less);
    if (it == m.end() || it->first != key) it = m.emplace(it, key, Json());
    return it->second;
}

void Json::push_back(Json item)
{
    if (is_null()) value_ = Items();
    std::get<Items>(value_).push_back(std::move(item));
}

std::string Json::dump() const
{
    std::string out;
    dump(out);
    return out;
}

void Json::dump(std::string &out) const
{
    switch (value_.index()) {
    case kNull: out += "null"; break;
    case kBoolean: out += std::get<bool>(value_) ? "true" : "false"; break;
    case kInteger: out += std::to_string(std::get<int64_t>(value_)); break;
    case kUnsigned: out += std::to_string(std::get<uint64_t>(value_)); break;
    case kReal: dump_real(std::get<double>(value_), out); break;
    case kString: dump_string(std::get<std::string>(value_), out); break;
    case kArray: {
        out += '[';
        bool first = true;
        for (const Json &item : items()) {
            if (!first) out += ',';
            first = false;
            item.dump(out);
        }
        out += ']';
        break;
    }
    default: {
        out += '{';
        bool first = true;
        for (const auto &[key, member] : members()) {
            if (!first) out += ',';
            first = false;
            dump_string(key, out);
            out += ':';
            member.dump(out);
        }
        out += '}';
    }
    }
}

bool Json::parse(const std::string &text, Json &out, std::string &why, int max_depth)
{
    Json parsed;
    if (!Reader(text, max_depth).document(parsed, why)) return false;
    out = std::move(parsed);
    return true;
}

}  // namespace epd_dash
