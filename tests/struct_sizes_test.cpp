// The structs that cross between a program and the library carry their size: one never
// started (size 0) or smaller than the first version is refused by every call that takes
// it, and a later version's larger one is taken for the fields this version knows, with
// nothing written past them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "emulated_panel.h"
#include "epd_core.h"
#include "epd_header_emulator.h"
#include "epd_sim.h"

namespace {

// A struct as a program of a later version would pass it: this version's fields, then one
// more, then bytes that must stay as they are.
template <typename Sized>
struct Later {
    Sized known;
    // A known pattern behind the known fields: a library that filled in more than this version has
    // would change it, which the result test looks for.
    uint32_t added = 0x5A5A5A5A;
    uint8_t tail[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
};

struct Case {
    const char *what;
    // Fills a struct with valid values and then overwrites size alone, so a refusal can only come
    // from the size.
    std::function<int(uint32_t size)> call;  // passes a started struct with its size set so
    int refused;                             // the code for a size no version had
};

class StructSizes : public testing::Test {
protected:
    // Reset at both ends, because the header panels opened here and the header emulator's settings
    // are shared state that must not reach the next test.
    void SetUp() override { epd_sim::reset(); }
    void TearDown() override { epd_sim::reset(); }
};

// The order of the cases matters: the test pairs them by index with its sizes array, so a new
// taker needs its size at the same place there. The lambdas hold a reference and bare pointers, so
// emulated, canvas and open must outlive the returned list.
std::vector<Case> takers(epd_sim::EmulatedPanel &emulated, EpdCanvas *canvas, EpdPanel *open)
{
    return {
        {"a wiring (epd_panel_open)",
         [](uint32_t size) {
             EpdWiring wiring;
             epd_wiring_default(&wiring);
             wiring.size = size;
             // Started from null, a refusal that left the pointer untouched would pass the check
             // below unnoticed.
             EpdPanel *panel = reinterpret_cast<EpdPanel *>(&wiring);  // must be set to null
             const int e = epd_panel_open(&wiring, &panel);
             EXPECT_EQ(e < 0, panel == nullptr);
             // An open panel holds the header's lines, so it is released before the next size is
             // tried.
             epd_panel_free(panel);
             return e;
         },
         EPD_E_ARGUMENT},
        {"a bus (epd_panel_open_bus)",
         [&emulated](uint32_t size) {
             EpdBus bus = emulated.bus();
             bus.size = size;
             EpdPanel *panel = nullptr;
             const int e = epd_panel_open_bus(&bus, &panel);
             epd_panel_free(panel);
             return e;
         },
         EPD_E_ARGUMENT},
        {"a refresh policy (epd_panel_set_policy)",
         [open](uint32_t size) {
             EpdRefreshPolicy policy;
             epd_refresh_policy_default(&policy);
             policy.size = size;
             return epd_panel_set_policy(open, &policy);
         },
         EPD_E_ARGUMENT},
        {"a text result (epd_canvas_text_box)",
         [canvas](uint32_t size) {
             EpdTextResult result;
             epd_text_result_init(&result);
             result.size = size;
             const int e = epd_canvas_text_box(canvas, 0, 0, -1, 0, EPD_ALIGN_LEFT, 0, "Hi", -1,
                                               epd_font(16), EPD_BLACK, EPD_NONE, &result);
             bool inked = false;
             // "Hi" at the origin takes two 11-pixel cells of the 16-pixel font, so 22 columns by
             // 16 rows cover both cells.
             for (int32_t y = 0; y < 16; y++)
                 for (int32_t x = 0; x < 22; x++) inked |= epd_canvas_get(canvas, x, y) == EPD_BLACK;
             EXPECT_EQ(inked, e == 0) << "drawn only when taken";
             // An accepted size leaves ink behind; unless it is wiped, the refused call that
             // follows would find black pixels and seem to have drawn.
             epd_canvas_clear(canvas, EPD_WHITE);
             return e;
         },
         EPD_E_ARGUMENT},
        {"emulator settings (epd_emulator_new)",
         [](uint32_t size) {
             EpdEmulatorSettings settings;
             epd_emulator_settings_default(&settings);
             settings.size = size;
             EpdEmulator *emulator = nullptr;
             const int e = epd_emulator_new(&settings, &emulator);
             epd_emulator_free(emulator);
             return e;
         },
         EPD_EMULATOR_E_SETTINGS},
        {"header emulator settings (epd_header_emulator_reset)",
         [](uint32_t size) {
             EpdHeaderEmulatorSettings settings;
             epd_header_emulator_settings_default(&settings);
             settings.size = size;
             return epd_header_emulator_reset(&settings);
         },
         EPD_EMULATOR_E_SETTINGS},
    };
}

TEST_F(StructSizes, AStructNeverStartedOrSmallerThanItsFirstVersionIsRefused)
{
    epd_sim::EmulatedPanel emulated;
    EpdCanvas *canvas = nullptr;
    ASSERT_EQ(epd_canvas_new(122, 250, EPD_PORTRAIT, &canvas), 0);
    // The policy case has an emulated panel of its own, since its panel stays open through the
    // whole loop while the bus case opens and frees panels on the other one.
    epd_sim::EmulatedPanel for_policy;
    const EpdBus policy_bus = for_policy.bus();
    EpdPanel *open = nullptr;
    ASSERT_EQ(epd_panel_open_bus(&policy_bus, &open), 0);
    // The sizes of this version's structs, which is their first.
    const uint32_t sizes[] = {sizeof(EpdWiring), sizeof(EpdBus), sizeof(EpdRefreshPolicy),
                              sizeof(EpdTextResult), sizeof(EpdEmulatorSettings),
                              sizeof(EpdHeaderEmulatorSettings)};
    const std::vector<Case> cases = takers(emulated, canvas, open);
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(cases[i].call(sizes[i]), 0) << "as started";
        EXPECT_EQ(cases[i].call(0), cases[i].refused) << "never started";
        EXPECT_EQ(cases[i].call(sizes[i] - 1), cases[i].refused) << "one byte short";
        // Only the number grows: the struct behind it is still this version's, so the library must
        // not touch the 64 bytes claimed beyond its end.
        EXPECT_EQ(cases[i].call(sizes[i] + 64), 0) << "a later version's";
    }
    epd_panel_free(open);
    epd_canvas_free(canvas);
}

TEST_F(StructSizes, ALaterVersionsLargerStructIsReadForTheFieldsThisVersionKnows)
{
    Later<EpdWiring> wiring;
    epd_wiring_default(&wiring.known);
    // Counts added and tail too, so the size is at least 12 bytes more than sizeof(EpdWiring).
    wiring.known.size = sizeof wiring;
    wiring.known.chip = 7;  // no such chip: shows the field was read
    EpdPanel *panel = nullptr;
    // EPD_E_CHIP rather than EPD_E_ARGUMENT tells that the size was accepted and the open went on
    // to look for chip 7.
    EXPECT_EQ(epd_panel_open(&wiring.known, &panel), EPD_E_CHIP);
    epd_panel_free(panel);

    Later<EpdEmulatorSettings> settings;
    epd_emulator_settings_default(&settings.known);
    settings.known.size = sizeof settings;
    settings.known.scale = 0;  // out of range: shows the field was read
    EpdEmulator *emulator = nullptr;
    EXPECT_EQ(epd_emulator_new(&settings.known, &emulator), EPD_EMULATOR_E_SETTINGS);
    epd_emulator_free(emulator);
}

TEST_F(StructSizes, AResultIsFilledAsFarAsThisVersionKnowsAndSaysHowFar)
{
    EpdCanvas *canvas = nullptr;
    ASSERT_EQ(epd_canvas_new(250, 122, EPD_LANDSCAPE, &canvas), 0);
    Later<EpdTextResult> result;
    epd_text_result_init(&result.known);
    result.known.size = sizeof result;
    ASSERT_EQ(epd_canvas_text_box(canvas, 0, 0, -1, 0, EPD_ALIGN_LEFT, 0, "Hello", -1,
                                  epd_font(16), EPD_BLACK, EPD_NONE, &result.known),
              0);
    // The size goes both ways: in, the room the caller has; out, how much the library filled. A
    // program of a later version can tell from it that added was not set.
    EXPECT_EQ(result.known.size, sizeof(EpdTextResult)) << "the fields it filled";
    EXPECT_EQ(result.known.used, 5);
    EXPECT_EQ(result.known.lines, 1);
    EXPECT_EQ(result.known.width, 5 * 11);  // five cells of the 16-pixel font's 11
    EXPECT_EQ(result.added, 0x5A5A5A5Au);
    for (uint8_t byte : result.tail) EXPECT_EQ(byte, 0xAA);
    epd_canvas_free(canvas);
}

TEST_F(StructSizes, AProgressSaysItsOwnSize)
{
    epd_sim::EmulatedPanel emulated;
    const EpdBus bus = emulated.bus();
    EpdPanel *panel = nullptr;
    ASSERT_EQ(epd_panel_open_bus(&bus, &panel), 0);
    std::vector<uint32_t> sizes;
    ASSERT_EQ(epd_panel_set_progress(
                  panel,
                  [](void *context, const EpdProgress *p) {
                      // The list arrives through the context pointer, as the lambda captures
                      // nothing, so it has to outlive the clear that fills it.
                      static_cast<std::vector<uint32_t> *>(context)->push_back(p->size);
                  },
                  &sizes),
              0);
    ASSERT_EQ(epd_panel_clear(panel), 0);
    // Comparing the whole list also fixes the count: a clear reports its progress exactly twice.
    EXPECT_EQ(sizes, (std::vector<uint32_t>{sizeof(EpdProgress), sizeof(EpdProgress)}));
    epd_panel_free(panel);
}

}  // namespace
