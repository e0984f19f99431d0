// The paint library draws without touching the heap: every allocation made while it draws
// is counted, through the sanitizer's allocation hooks when AddressSanitizer owns malloc,
// and otherwise through malloc, calloc and realloc of this program forwarding to glibc's.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "clock_face.h"
#include "clock_panel.h"
#include "clock_schedule.h"
#include "demo_picture.h"
#include "epd2in13.hpp"
#include "epd_gui.h"
#include "epd_gui_layout.h"
#include "fonts.h"

#if defined(__SANITIZE_ADDRESS__)
#define NO_HEAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NO_HEAP_ASAN 1
#endif
#endif

namespace {

volatile bool counting = false;
volatile unsigned long allocations = 0;

void note_allocation()
{
    if (counting) allocations = allocations + 1;
}

}  // namespace

// Present whenever a sanitizer runtime with an allocator is linked in, even into a program
// whose own code was compiled without it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void *, size_t), void (*free_hook)(const volatile void *))
    __attribute__((weak));

#ifndef NO_HEAP_ASAN
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);

// Weak, so that a sanitizer runtime linked in statically keeps its own.
__attribute__((weak)) void *malloc(size_t size)
{
    note_allocation();
    return __libc_malloc(size);
}

__attribute__((weak)) void *calloc(size_t count, size_t size)
{
    note_allocation();
    return __libc_calloc(count, size);
}

__attribute__((weak)) void *realloc(void *pointer, size_t size)
{
    note_allocation();
    return __libc_realloc(pointer, size);
}
}
#endif

namespace {

void hook_malloc(const volatile void *, size_t) { note_allocation(); }
void hook_free(const volatile void *) {}

// Counts the allocations made while `draw` runs.
template <typename F>
unsigned long allocations_during(F draw)
{
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                               __sanitizer_install_malloc_and_free_hooks(hook_malloc, hook_free) != 0;
    (void)hooked;
    allocations = 0;
    counting = true;
    draw();
    counting = false;
    return allocations;
}

void *volatile sink;

}  // namespace

// Without this the zero below would prove nothing: the counter must see an allocation.
TEST(NoHeap, CounterSeesAllocations)
{
    EXPECT_GE(allocations_during([] {
                  sink = std::malloc(24);
                  std::free(sink);
              }),
              1u);
    EXPECT_GE(allocations_during([] {
                  int *p = new int(7);
                  sink = p;
                  delete p;
              }),
              1u);
}

TEST(NoHeap, DemoPictureAndEveryPaintCallAllocateNothing)
{
    // A canvas object gets its planes when it is made; drawing on it allocates nothing.
    epd::Canvas canvas(epd::Rotation::Portrait);
    const unsigned long count = allocations_during([&canvas] {
        Image_Init(BWimage, 122, 250, 90, 255);
        Image_Init(RWimage, 122, 250, 90, 255);
        Demo_Draw_Picture();

        // The rest of the paint interface, including the paths a picture rarely takes.
        Gui_SetRotate(180);
        Gui_SetMirror(3);
        Gui_ClearWindows(0, 0, 40, 40, GUI_WHITE);
        Gui_Draw_Line(0, 0, 121, 249, GUI_BLACK, 3, LINE_DOTTED);
        Gui_Draw_Circle(60, 60, 40, GUI_BLACK, FILL_NONE, 2);
        Gui_Draw_Circle(500, 60, 40, GUI_BLACK, FILL_NONE, 2);  // centre off the canvas: a message
        Gui_Draw_Char(5, 5, 0x7F, &Font8, GUI_BLACK, GUI_WHITE);
        Gui_Draw_Num(10, 10, INT32_MIN, &Font12, 0xFF, GUI_BLACK);
        const GuiTime t = {2024, 1, 2, 12, 34, 156};
        Gui_draw_time(0, 200, &t, &Font20, GUI_WHITE, GUI_RED);
        // UTF-8 text and its layout, from C and through the C++ canvas.
        const char *text = "Z\xC3\xBCrich 21 \xC2\xB0"
                           "C, \xE2\x82\xAC 5 \xC2\xB1 0.5 \xC2\xB5m";
        Gui_Draw_Text_Wrapped(0, 0, 120, 60, text, GUI_TEXT_ALL, &Font16, GUI_ALIGN_CENTRE,
                              GUI_WHITE, GUI_BLACK);
        Gui_Draw_Text_Aligned(0, 100, 100, text, GUI_TEXT_ALL, &Font8, GUI_ALIGN_RIGHT, 0xFF,
                              GUI_RED);
        canvas.clear(epd::Colour::Red);
        canvas.circle(60, 60, 20, epd::Colour::Black, epd::Fill::Solid);
        canvas.text(0, 0, 122, epd::Align::Centre, std::string_view(text, 12), epd::font24,
                    epd::Colour::White, epd::Background::Black);
        canvas.wrapped_text(0, 30, 122, 200, epd::Align::Right, text, epd::font20);
        Image_Init(BWimage, 1000, 1000, 0, 255);  // refused with a message
        Gui_SelectImage(RWimage);
        Gui_DrawBitMap(BWimage);
    });
    EXPECT_EQ(count, 0u) << "the paint library allocated " << count << " time(s)";
}

// A clock left running for months must not grow: a day of its timetable, with each face it
// would show laid onto the panel's canvas, allocates nothing.
TEST(NoHeap, ADayOfTheClockAllocatesNothing)
{
    static ClockPanel clock;  // its canvases, made before, as the clock makes them at its start
    ASSERT_EQ(clock_panel_make_canvases(&clock), 0);
    unsigned long updates = 0;
    const unsigned long count = allocations_during([&] {
        const ClockSchedule schedule = {false, 180};
        const ClockLayout *layout = clock_layout(false);
        ClockShown shown = {};
        for (double now = 1.7e9; now < 1.7e9 + 86400;) {
            const ClockStep step = clock_next_step(&schedule, &shown, now);
            if (step.action == kClockWait) {
                now += step.sleep_ms / 1000.0;
                continue;
            }
            clock_panel_draw(&clock, layout, step.text, step.action == kClockFull, step.first_cell, step.last_cell);
            clock_step_done(&shown, &step);
            updates++;
        }
    });
    clock_panel_close(&clock);
    EXPECT_EQ(updates, 86400u);
    EXPECT_EQ(count, 0u) << "the clock allocated " << count << " time(s)";
}

// A loaded font allocates while its first line in it is laid out (the glyph cache, the
// working memory); a line no longer than that one, in glyphs it has drawn, allocates
// nothing, neither in the core nor in FreeType or HarfBuzz. (A line with right-to-left text
// goes through FriBiDi, which allocates its runs and frees them before it returns.)
TEST(NoHeap, ALoadedFontsLinesAfterTheFirstAllocateNothing)
{
    struct Case {
        const char *font;
        const char *first;
        const char *again;  // the same glyphs in another order
    };
    const Case cases[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Grüße aus Köln – 12 °C, leicht",
         "leicht Köln, 21 °C – aus Grüße"},
        {"/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf", "नमस्ते दुनिया", "दुनिया नमस्ते"},
    };
    epd::Canvas canvas;
    for (const Case &c : cases) {
        epd::LoadedFont font = epd::load_font(c.font, 17);
        ASSERT_TRUE(font) << c.font << ": " << epd::describe(font.error());
        EXPECT_GE(allocations_during([&] {
                      canvas.text(0, 10, c.first, font);
                      canvas.text({0, 70, 120, 0, epd::Align::Centre, true}, c.first, font);
                  }),
                  1u)
            << "the counter sees the first line's allocations";
        const unsigned long count = allocations_during([&] {
            canvas.text(0, 10, c.first, font);
            canvas.text(0, 40, c.again, font);
            canvas.text({0, 70, 120, 0, epd::Align::Centre, true}, c.again, font);
            (void)epd::Canvas::text_width(c.first, font);  // measured for its allocations only
        });
        EXPECT_EQ(count, 0u) << c.font << " allocated " << count << " time(s)";
    }
}

// A C++ panel and canvas allocate when they are made and not after: showing, in each kind of
// refresh and in several boxes, clearing, sleeping and each setting, over a bus that itself
// allocates nothing.
TEST(NoHeap, APanelAndItsCanvasAllocateNothingOnceMade)
{
    EpdBus bus;
    epd_bus_init(&bus);
    bus.command = [](void *, uint8_t, const uint8_t *, uint32_t) { return 0; };
    bus.data = [](void *, const uint8_t *, uint32_t) { return 0; };
    bus.reset = [](void *, int) { return 0; };
    bus.busy = [](void *) { return 0; };
    bus.sleep_ms = [](void *, uint32_t) {};
    epd::Panel panel(bus);
    ASSERT_TRUE(panel) << epd::describe(panel.error());
    epd::Canvas canvas;
    const std::vector<epd::Rect> boxes = {{0, 0, 40, 20}, {100, 50, 30, 30}, {200, 90, 50, 32}};
    epd::Error last = epd::Error::None;
    const unsigned long count = allocations_during([&] {
        const epd::Error results[] = {
            panel.set_policy({4, 0, 0}),
            panel.set_busy_timeout(5000),
            panel.set_progress([](void *, const EpdProgress *) {}, nullptr),
            panel.show(canvas),
            panel.show(canvas, epd::Refresh::Fast),
            panel.show(canvas, epd::Refresh::Base),
            panel.show(canvas, epd::Refresh::Partial, epd::Rect{8, 8, 64, 32}),
            panel.show_boxes(canvas, boxes),
            panel.clear(),
            panel.sleep(),
            panel.show(canvas, epd::Refresh::Partial),
        };
        for (epd::Error e : results) {
            if (e != epd::Error::None) last = e;
        }
    });
    EXPECT_EQ(last, epd::Error::None) << epd::describe(last);
    EXPECT_EQ(count, 0u) << "the panel allocated " << count << " time(s)";
}
