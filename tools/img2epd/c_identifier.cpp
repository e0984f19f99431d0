// The words an array of the written source cannot be called.
#include "c_identifier.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>

namespace epd_img2epd {
namespace {

// C23's keywords with the older spellings, and C++23's: the source is compiled as both.
const char *const kKeywords[] = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
    "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class", "co_await", "co_return",
    "co_yield", "compl", "concept", "const", "const_cast", "consteval", "constexpr", "constinit",
    "continue", "decltype", "default", "delete", "do", "double", "dynamic_cast", "else", "enum",
    "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline",
    "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr",
    "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
    "requires", "restrict", "return", "short", "signed", "sizeof", "static", "static_assert",
    "static_cast", "struct", "switch", "template", "this", "thread_local", "throw", "true", "try",
    "typedef", "typeid", "typename", "typeof", "typeof_unqual", "union", "unsigned", "using",
    "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};

bool is_keyword(const std::string &name)
{
    return std::any_of(std::begin(kKeywords), std::end(kKeywords),
                       [&](const char *keyword) { return name == keyword; });
}

// The macros <stdint.h> defines (INT8_MAX, UINT_LEAST16_MIN, INTMAX_C ...): the source
// includes it, and an array of such a name would be replaced by a number. (Spelt out here
// rather than as a regular expression: <regex> alone made this the largest unit to compile.)
bool is_stdint_macro(const std::string &name)
{
    auto ends_in = [&](const std::string &stem, std::initializer_list<const char *> suffixes) {
        return std::any_of(suffixes.begin(), suffixes.end(), [&](const char *suffix) { return name == stem + suffix; });
    };
    for (const char *sign : {"", "U"}) {
        for (const char *kind : {"", "_LEAST", "_FAST"}) {
            for (const char *bits : {"8", "16", "32", "64"}) {
                if (ends_in(std::string(sign) + "INT" + kind + bits, {"_MIN", "_MAX", "_WIDTH", "_C"})) return true;
            }
        }
        for (const char *kind : {"MAX", "PTR"}) {
            if (ends_in(std::string(sign) + "INT" + kind, {"_MIN", "_MAX", "_WIDTH", "_C"})) return true;
        }
    }
    for (const char *stem : {"PTRDIFF", "SIZE", "WCHAR", "WINT", "SIG_ATOMIC"}) {
        if (ends_in(stem, {"_MIN", "_MAX", "_WIDTH"})) return true;
    }
    return false;
}

}  // namespace

std::string c_identifier_problem(const std::string &name)
{
    const std::string quoted = "'" + name + "'";
    if (name.empty()) return "an array's name is empty";
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return quoted + " begins with a digit";
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return quoted + " holds a character a C name cannot";
        }
    }
    if (is_keyword(name)) return quoted + " is a keyword of C or C++";
    if (name.rfind("__", 0) == 0 || (name[0] == '_' && std::isupper(static_cast<unsigned char>(name[1])))) {
        return quoted + " is reserved to the compiler (it begins with __ or _ and a capital)";
    }
    if (name.size() > 2 && name.compare(name.size() - 2, 2, "_t") == 0) {
        return quoted + " ends in _t, which names types (uint8_t is one the source uses)";
    }
    if (is_stdint_macro(name)) return quoted + " is a macro of <stdint.h>, which the source includes";
    return "";
}

}  // namespace epd_img2epd
