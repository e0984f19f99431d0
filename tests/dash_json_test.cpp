// The dashboard's JSON: what a source's text reads as (written back compactly, keys sorted),
// what is refused, and what the dashboard writes of values it builds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json.h"

namespace {

using epd_dash::Json;

std::string read_back(const std::string &text)
{
    Json j;
    std::string why;
    if (!Json::parse(text, j, why)) return "refused: " + why;
    return j.dump();
}

TEST(DashJson, ReadsDocumentsAndWritesThemBackCompactly)
{
    const struct {
        std::string text, written;
    } cases[] = {
        {" { \"b\" : [1, 2.5, true, false, null], \"a\" : {} , \"c\":[]}\r\n", R"({"a":{},"b":[1,2.5,true,false,null],"c":[]})"},
        {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},  // a key given twice: the last
        {"\xEF\xBB\xBF[1]", "[1]"},                      // a byte-order mark before it
        {std::string("[1]\0[", 5), "[1]"},               // a NUL between tokens ends the text
        // Whole numbers stay exact within 64 bits; others take the fewest digits that
        // read back, plain from 0.0001 to below 1e15.
        {"[0,-0,-0.0,0.0,18446744073709551615,-9223372036854775808]",
         "[0,0,-0.0,0.0,18446744073709551615,-9223372036854775808]"},
        {"[18446744073709551616,-9223372036854775809]", "[1.8446744073709552e+19,-9.223372036854776e+18]"},
        {"[1.5e3,1E2,123456789012345.0,1e15,1e16,0.1,0.0001,0.00001,2.5e-7,1e-400]",
         "[1500.0,100.0,123456789012345.0,1e+15,1e+16,0.1,0.0001,1e-05,2.5e-07,0.0]"},
        {"[1.7976931348623157e308,5e-324,-1e100]", "[1.7976931348623157e+308,5e-324,-1e+100]"},
        // Escapes read as the characters they stand for; written back, only what must be is
        // escaped.
        {R"(["\"\\\/\b\f\n\r\t","\u00e9\u20AC","\ud83d\ude00","a\u0000b\u001f"])",
         "[\"\\\"\\\\/\\b\\f\\n\\r\\t\",\"\xC3\xA9\xE2\x82\xAC\",\"\xF0\x9F\x98\x80\",\"a\\u0000b\\u001f\"]"},
        {"\"\xC3\xA9\x7F\"", "\"\xC3\xA9\x7F\""},
    };
    for (const auto &c : cases) EXPECT_EQ(read_back(c.text), c.written) << c.text;
}

TEST(DashJson, RefusesWhatIsNotOneJsonValue)
{
    const std::string refused[] = {
        "",
        " ",
        "nul",
        "True",
        "NaN",
        "Infinity",
        "-",
        "+1",
        "01",
        "1.",
        ".5",
        "1e",
        "1e+",
        "0x10",
        "1e400",
        "-1e400",  // no double holds them
        "[1,]",
        "[,1]",
        "[1 2]",
        "[1]]",
        "[1] x",
        "[",
        R"({"a":1,})",
        "{a:1}",
        R"({"a" 1})",
        R"({"a":})",
        "/*c*/1",
        "1 // c",
        "\"abc",
        "\"\\x\"",
        "\"\\u12\"",
        "\"a\tb\"",
        std::string("\"a\0b\"", 5),
        R"("\ud83d")",
        R"("\ude00")",
        R"("\ud83dx")",
        R"("\ud83d\u0041")",  // surrogates alone
        "\"\xC3\"",
        "\"\xC0\xAF\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",  // not UTF-8
        "\xEF\xBB[1]",
    };
    for (const std::string &text : refused) {
        Json j = Json(7);
        std::string why;
        EXPECT_FALSE(Json::parse(text, j, why)) << text;
        EXPECT_NE(why, "") << text;
        EXPECT_EQ(j.dump(), "7") << "the value given is left as it was";
    }
}

TEST(DashJson, RefusesNestingDeeperThanItsBound)
{
    Json j;
    std::string why;
    EXPECT_TRUE(Json::parse(std::string(3, '[') + std::string(3, ']'), j, why, 3)) << why;
    EXPECT_FALSE(Json::parse(std::string(4, '[') + std::string(4, ']'), j, why, 3));
    EXPECT_NE(why.find("nested more than 3 deep"), std::string::npos) << why;
    // The default bound holds a stack of any thread; beyond it, refused, not a crash.
    EXPECT_FALSE(Json::parse(std::string(100000, '[') + std::string(100000, ']'), j, why));
}

TEST(DashJson, FindsMembersAndItemsByKindAndNumbersAsDoubles)
{
    Json j;
    std::string why;
    ASSERT_TRUE(Json::parse(R"({"n":-3,"u":3,"r":0.5,"s":"x","b":true,"a":[null]})", j, why)) << why;
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j.find("missing"), nullptr);
    EXPECT_EQ(Json(1).find("n"), nullptr) << "no object, no member";
    EXPECT_TRUE(j.find("n")->is_integer());
    EXPECT_EQ(j.find("n")->number(), -3);
    EXPECT_EQ(j.find("u")->number(), 3);
    EXPECT_TRUE(j.find("r")->is_number());
    EXPECT_FALSE(j.find("r")->is_integer());
    EXPECT_EQ(j.find("s")->string(), "x");
    EXPECT_TRUE(j.find("b")->boolean());
    ASSERT_EQ(j.find("a")->items().size(), 1u);
    EXPECT_TRUE(j.find("a")->items()[0].is_null());
}

TEST(DashJson, WritesBuiltValuesSortedAndAlwaysValid)
{
    Json state;
    state["zeta"] = "last";
    state["alpha"] = Json::object({{"y", 2}, {"x", 1u}});
    state["list"].push_back(std::vector<std::string>{"a", "b"});
    state["list"].push_back(nullptr);
    state["alpha"]["x"] = false;  // replaced, not added
    state["odd"] = std::string("a\xFF"
                               "b\x01");
    state["reals"] = Json::array({std::nan(""), INFINITY, 1.0, 0.5});
    state["unnamed"] = static_cast<const char *>(nullptr);
    EXPECT_EQ(state.dump(), "{\"alpha\":{\"x\":false,\"y\":2},\"list\":[[\"a\",\"b\"],null],"
                            "\"odd\":\"a\xEF\xBF\xBD"
                            "b\\u0001\",\"reals\":[null,null,1.0,0.5],"
                            "\"unnamed\":null,\"zeta\":\"last\"}");
    EXPECT_EQ(read_back(state.dump()), state.dump()) << "what it writes reads back the same";
}

}  // namespace
