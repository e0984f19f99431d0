// Json::parse: the strict reader of one document.
#include "json.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "utf8_sequence.h"

namespace epd_dash {

namespace {

// Writes a code point as one to four bytes: the first carries the length and the top bits, each
// later one six bits more. U+20AC takes the third branch and becomes E2 82 AC.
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

// A strict reader of one document: recursive, bounded by the depth it is given. As the
// library this replaced read it, a byte-order mark before the value is skipped and a NUL
// between tokens ends the text.
class Reader {
public:
    // Keeps a reference to the text, which must outlive the reader.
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
        // space() may have moved end_ back to a NUL, in which case what follows the NUL is not
        // looked at.
        if (at_ != end_) {
            why = failure("more after the value");
            return false;
        }
        return true;
    }

private:
    // Chooses by the first character, so the caller must have skipped white space. On success at_
    // stands just behind the value.
    bool value(Json &out, int depth)
    {
        if (at_ >= end_) return fail("the text ends where a value should be");
        const char c = s_[at_];
        if (c == '{' || c == '[') {
            // `depth` counts the containers around this value. With a limit of 1, [1] is read but
            // [[1]] fails at the second bracket. This bounds the recursion and with it the stack
            // used.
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
        // word() looks no further than its own letters: of "truex" the x is left over, and the
        // caller rejects it.
        if (word("true")) out = Json(true);
        else if (word("false")) out = Json(false);
        else if (word("null")) out = Json();
        else return fail("no value here");
        return true;
    }

    // Members are gathered in the order of the text, repeated keys included; Json::object then
    // sorts them and keeps the last of each key.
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
            // After a comma this demands another key, so {"a":1,} fails here.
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
        // The empty array is taken before the loop, so a closing bracket right after a comma, as
        // in [1,], reaches value() and fails.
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
        // Read as unsigned, since bytes from 0x80 up could be negative as char and would then pass
        // for control characters below.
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
            // A result of 0 means no valid sequence starts here; otherwise it is the number of
            // bytes to copy, so a character is never split.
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
        // strchr also finds the terminating NUL of its string, which is why `c` is tested against
        // it as well.
        const char *simple = std::strchr("\"\\/bfnrt", c);
        if (c != '\0' && simple) {
            // The two strings run in parallel: 'n' is at index 5 of the first, and index 5 of the
            // second is the line feed.
            out += "\"\\/\b\f\n\r\t"[simple - "\"\\/bfnrt"];
            return true;
        }
        if (c != 'u') return fail("an unknown escape in a string");
        uint32_t code = 0;
        if (!hex4(code)) return false;
        // A low surrogate is valid only as the second half of a pair, which the next block
        // consumes itself; one met here has no partner.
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
        // at_ moves past accepted digits only, so on failure it stands at the offending character
        // and the message points there.
        for (int i = 0; i < 4; i++, at_++) {
            // Past the end a NUL stands in, which is no digit, so a text cut short fails like a
            // wrong character.
            const char c = at_ < end_ ? s_[at_] : '\0';
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                           : c >= 'A' && c <= 'F'   ? c - 'A' + 10
                                                                                    : -1;
            if (digit < 0) return fail("\\u needs four hexadecimal digits");
            code = code << 4 | uint32_t(digit);
        }
        return true;
    }

    // The grammar is checked by hand first, because the strto functions accept more than JSON
    // does, such as leading spaces, a plus sign, hexadecimal or "inf".
    bool number(Json &out)
    {
        const size_t start = at_;
        take('-');
        // After a zero no more digits are taken: "01" yields 0 and leaves the 1, which the caller
        // then rejects.
        if (take('0')) {
            // a leading zero stands alone
        } else if (!digits()) {
            return fail("a number needs digits");
        }
        // Cleared by a point or an exponent, so 1.0 and 1e2 become doubles although their values
        // are whole.
        bool whole = true;
        if (take('.')) {
            whole = false;
            if (!digits()) return fail("a number needs digits after its point");
        }
        if (take('e') || take('E')) {
            whole = false;
            // One sign at most: after a plus, a minus is left for digits() to refuse.
            if (!take('+')) take('-');
            if (!digits()) return fail("a number needs digits in its exponent");
        }
        const std::string token = s_.substr(start, at_ - start);
        if (whole) {
            // A whole number that fits 64 bits stays exact; a larger one becomes a double.
            char *end = nullptr;
            // The strto functions set errno on overflow but do not clear it on success, so an old
            // error would look like an overflow.
            errno = 0;
            // A minus sign selects the signed kind, anything else the unsigned one: -5 is held as
            // int64_t, 5 as uint64_t. 18446744073709551615 still fits, while one more overflows
            // and falls through to the double below.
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
        // On overflow strtod returns infinity, as for 1e999. A number too small for a double comes
        // back as zero or nearly so and is accepted.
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
        // at_ is never beyond the text's size, so compare does not throw; near the end it compares
        // the shorter rest, which then differs.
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
        // Lowering end_ makes the later bounds checks treat the NUL as the end. A NUL inside a
        // string does not get here: string() refuses it as a control character.
        if (at_ < end_ && s_[at_] == '\0') end_ = at_;
    }

    // at_ counts from 0 but the message from 1, with the bytes of a skipped byte-order mark
    // included.
    std::string failure(const std::string &what) const { return what + " at byte " + std::to_string(at_ + 1); }

    // Returns false so that callers can fail in one statement. They pass that false up without
    // calling this again, so the innermost reason is the one reported.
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

bool Json::parse(const std::string &text, Json &out, std::string &why, int max_depth)
{
    // Read into a local first, so `out` keeps its old value when the text is refused.
    Json parsed;
    if (!Reader(text, max_depth).document(parsed, why)) return false;
    out = std::move(parsed);
    return true;
}

}  // namespace epd_dash
