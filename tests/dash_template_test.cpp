// The dashboard's templates: fields and their formats, as a user writes them. Halves round
// away from zero, as a person rounds them, not to even.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "template.h"

namespace {

// One row of the table: value formatted by spec must read exactly as shown.
struct NumberCase {
    double value;
    const char *spec;
    const char *shown;
};

TEST(DashTemplate, NumbersInPythonsFormats)
{
    // A value that rounds to zero loses its sign, so -0.04 at one decimal reads 0.0. The sign
    // counts towards a zero-padded width: -7 in 04d gives three digits after the minus. A percent
    // format multiplies first, so 0.256 becomes 25.6%.
    const NumberCase cases[] = {
        {21.46, ".1f", "21.5"},
        {21.46, "", "21.46"},
        {-0.04, ".1f", "0.0"},
        {2.5, "d", "3"},
        {-2.5, "d", "-3"},
        {3.5, "d", "4"},
        {7, "03d", "007"},
        {-7, "04d", "-007"},
        {255, "x", "ff"},
        {0.256, ".1%", "25.6%"},
        {3, "+d", "+3"},
        {1.5, ">6.2f", "  1.50"},
        {1.5, "<6.1f", "1.5   "},
        {1.5, "*^7.1f", "**1.5**"},
        {1e21, ".3g", "1e+21"},
        {NAN, ".1f", "nan"},
        {0.1, "", "0.1"},
        {1e300, "d", std::string(301, '0').replace(0, 1, "1").c_str()},
    };
    for (const NumberCase &c : cases) {
        std::string out;
        ASSERT_TRUE(epd_dash::format_number(c.value, c.spec, out)) << c.spec;
        if (std::string(c.spec) == "d" && c.value > 1e20) {
            EXPECT_EQ(out.size(), 301u);  // printed whole, not as a wrapped 64-bit integer
        } else {
            EXPECT_EQ(out, c.shown) << c.value << " in " << c.spec;
        }
    }
}

TEST(DashTemplate, BadFormatsAreRefused)
{
    for (const char *spec : {"q", ".f.", "999999d", ".50f", "1.2.3", "ss"}) {
        std::string out;
        EXPECT_FALSE(epd_dash::format_number(1, spec, out)) << spec;
    }
}

TEST(DashTemplate, FieldsLiteralsAndBraces)
{
    epd_dash::Template t;
    std::string why;
    ASSERT_TRUE(epd_dash::parse_template("{{x}} {room.temp:.1f} °C {a.hours.0.rain}", t, why)) << why;
    // The doubled braces join the space after them in one literal, which gives literal, field,
    // literal, field.
    ASSERT_EQ(t.parts.size(), 4u);
    EXPECT_EQ(t.parts[0].literal, "{x} ");
    EXPECT_EQ(t.parts[1].field.text(), "room.temp");
    EXPECT_EQ(t.parts[1].spec, ".1f");
    EXPECT_EQ(t.parts[2].literal, " °C ");
    // Four dotted names leave three entries in path, so one of them is held outside it.
    EXPECT_EQ(t.parts[3].field.path.size(), 3u);
    // A bad format such as zz is refused while parsing, before a value exists to be formatted.
    for (const char *bad : {"{", "}", "{a..b}", "{a b}", "{:x}", "{a:zz}"}) {
        EXPECT_FALSE(epd_dash::parse_template(bad, t, why)) << bad;
    }
}

TEST(DashTemplate, TextIsCutAndPaddedByCharactersNotBytes)
{
    std::string out;
    // £ and ä take two bytes each in UTF-8, so a cut at two bytes would keep £ alone.
    ASSERT_TRUE(epd_dash::format_text("£äöü", ".2", out));
    EXPECT_EQ(out, "£ä");
    ASSERT_TRUE(epd_dash::format_text("é", ">3", out));
    EXPECT_EQ(out, "  é");
}

}  // namespace
