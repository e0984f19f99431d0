// The emulator's picture files as epd_view reads them: palette PNGs with a line of facts
// beside each, only the newest N kept when asked, an animation of the whole run, and
// failures said once with their reason, leaving no partial file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "emulated_panel.h"
#include "epd_commands.h"
#include "epd_core.h"
#include "epd_sim.h"
#include "frame_sidecar.h"
#include "support/heap.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/sim_stream.h"

namespace fs = std::filesystem;

namespace {

class SimFrames : public ::testing::Test {
protected:
    void SetUp() override { epd_sim::reset(); }
    void TearDown() override { epd_sim::reset(); }

    fs::path dir(const std::string &name)
    {
        const fs::path d = fs::path(scratch_dir()) / name;
        fs::remove_all(d);
        return d;
    }
};

uint32_t be32(const std::vector<uint8_t> &b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// The chunks of a PNG file, read here byte by byte (not through the emulator's walker).
std::vector<Chunk> chunks_of(const std::vector<uint8_t> &png)
{
    std::vector<Chunk> chunks;
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) return chunks;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = be32(png, at);
        if (length > png.size() - at - 12) break;
        chunks.push_back({std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8),
                          std::vector<uint8_t>(png.begin() + long(at) + 8,
                                               png.begin() + long(at) + 8 + long(length))});
        at += 12 + length;
    }
    return chunks;
}

std::vector<std::string> names_in(const fs::path &d)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Black in the top half of the landscape view, red in a band, white elsewhere; `shift`
// moves the band so that pictures differ.
void draw(const epd_sim_test::Link &link, int shift)
{
    std::vector<uint8_t> bw, red;
    for (int row = 0; row < 250; ++row) {
        for (int x = 0; x < 22; ++x) {
            bw.push_back(x < 8 ? 0x00 : 0xFF);
            red.push_back(row >= 100 + shift && row < 140 + shift && x >= 10 ? 0xFF : 0x00);
        }
    }
    link.position(kXIncrementYIncrement, 0, 0);
    link.cmd(kWriteRamBlackWhite);
    link.data(bw);
    link.position(kXIncrementYIncrement, 0, 0);
    link.cmd(kWriteRamRed);
    link.data(red);
}

// Black and white bits that compress poorly: a picture of some kilobytes.
void draw_noise(const epd_sim_test::Link &link)
{
    std::vector<uint8_t> bw;
    uint32_t state = 12345;
    for (int i = 0; i < 250 * 22; ++i) {
        state = state * 1103515245u + 12345u;
        bw.push_back(uint8_t(state >> 16));
    }
    link.position(kXIncrementYIncrement, 0, 0);
    link.cmd(kWriteRamBlackWhite);
    link.data(bw);
}

// Each frame is a palette PNG of the three inks at two bits a pixel; beside it one line
// says what the page shows: the refresh kind and option, when it began and how long the
// panel stays busy on the emulator's clock, and the findings since the frame before.
TEST_F(SimFrames, EachFrameIsAPalettePngWithItsLineBeside)
{
    const fs::path frames = dir("frames");
    epd_sim::Config config;
    config.frame_dir = frames.string();
    config.scale = 2;
    config.timing = epd_sim::Timing::Lifelike;
    epd_sim::reset(config);
    OutputCapture errors(2);
    epd_sim_test::Link link;
    draw(link, 0);
    link.cmd(kRamXWindow, {0x00});  // one byte short: a finding for the first frame
    const int64_t first_start_ms = epd_sim::clock_ns() / 1000000;
    ASSERT_TRUE(link.refresh(kUpdateFull));
    draw(link, 30);
    lguSleep(1.5);
    const int64_t second_start_ms = epd_sim::clock_ns() / 1000000;
    ASSERT_TRUE(link.refresh(kUpdatePartial));
    errors.take();

    const std::vector<uint8_t> png = read_bytes((frames / "frame-0001.png").string());
    const std::vector<Chunk> chunks = chunks_of(png);
    ASSERT_GE(chunks.size(), 4u);
    ASSERT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(be32(chunks[0].data, 0), 500u);
    EXPECT_EQ(be32(chunks[0].data, 4), 244u);
    EXPECT_EQ(chunks[0].data[8], 2) << "bits a pixel";
    EXPECT_EQ(chunks[0].data[9], 3) << "a palette picture";
    const auto plte = std::find_if(chunks.begin(), chunks.end(), [](const Chunk &c) { return c.type == "PLTE"; });
    ASSERT_NE(plte, chunks.end());
    EXPECT_EQ(plte->data, (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 200, 0, 0}));
    EXPECT_EQ(chunks.back().type, "IEND");
    std::vector<epd_sim::Colour> back;
    ASSERT_TRUE(epd_sim::read_png((frames / "frame-0001.png").string(), back));
    // Red RAM set over rows 100-139 from column 80 on; the glass ends at column 121.
    EXPECT_EQ(std::count(back.begin(), back.end(), epd_sim::Colour::Red), 40 * (122 - 80));

    const std::string first = read_file((frames / "frame-0001.json").string());
    const std::string second = read_file((frames / "frame-0002.json").string());
    EXPECT_EQ(first,
              "{\"frame\":\"frame-0001.png\",\"number\":1,\"refresh\":\"full refresh\","
              "\"option\":\"0xF7\",\"start_ms\":" +
                  std::to_string(first_start_ms) +
                  ",\"duration_ms\":15000,\"wall\":\"" + first.substr(first.find("\"wall\":\"") + 8, 24) +
                  "\",\"findings\":[\"RAM X window (0x44) got 1 data bytes, needs 2\"],"
                  "\"more_findings\":0,\"windows\":["
                  "{\"ram\":\"0x24\",\"x_bytes\":[0,21],\"rows\":[0,295],\"bytes\":5500,\"view\":[0,0,250,122]},"
                  "{\"ram\":\"0x26\",\"x_bytes\":[0,21],\"rows\":[0,295],\"bytes\":5500,\"view\":[0,0,250,122]}],"
                  "\"more_windows\":0}\n");
    EXPECT_NE(second.find("\"refresh\":\"partial refresh\",\"option\":\"0xFF\",\"start_ms\":" +
                          std::to_string(second_start_ms) + ",\"duration_ms\":600,"),
              std::string::npos)
        << second;
    EXPECT_NE(second.find("\"findings\":[],\"more_findings\":0,"), std::string::npos) << second;
    EXPECT_EQ(second.find('\n'), second.size() - 1) << "one line";
}

// A run that misuses the controller without end keeps each line small: the first 20
// findings and a count of the rest.
TEST_F(SimFrames, ALineKeepsTheFirstFindingsAndCountsTheRest)
{
    const fs::path frames = dir("frames");
    epd_sim::Config config;
    config.frame_dir = frames.string();
    epd_sim::reset(config);
    OutputCapture errors(2);
    epd_sim_test::Link link;
    for (int i = 0; i < 25; ++i) link.cmd(kRamYCounter, {0x30, 0x01});  // row 304: outside RAM
    ASSERT_TRUE(link.refresh(kUpdateFull));
    errors.take();
    const std::string line = read_file((frames / "frame-0001.json").string());
    size_t said = 0;
    for (size_t at = line.find("Y counter 304"); at != std::string::npos; at = line.find("Y counter 304", at + 1)) {
        ++said;
    }
    EXPECT_EQ(said, 20u) << line;
    EXPECT_NE(line.find("\"more_findings\":5,"), std::string::npos) << line;
}

// Each RAM write since the refresh before is listed with its window as the host set it, and
// what of the glass that covers; off the glass it covers nothing. The first 64 are kept.
TEST_F(SimFrames, ALineListsTheRamWindowsWrittenSinceTheFrameBefore)
{
    const fs::path frames = dir("frames");
    epd_sim::Config config;
    config.frame_dir = frames.string();
    epd_sim::reset(config);
    epd_sim_test::Link link;
    link.cmd(kDataEntryMode, {kXDecrementYIncrement});
    link.cmd(kRamXWindow, {0x05, 0x03});              // bytes 5 down to 3: columns 24-47
    link.cmd(kRamYWindow, {0x0A, 0x00, 0x13, 0x00});  // rows 10-19
    link.cmd(kRamXCounter, {0x05});
    link.cmd(kRamYCounter, {0x0A, 0x00});
    link.cmd(kWriteRamBlackWhite);
    link.data(std::vector<uint8_t>(30, 0x00));
    link.cmd(kWriteRamRed);  // a write command with no bytes is no window
    for (int i = 0; i < 70; ++i) {
        link.position(kXIncrementYIncrement, 0, 260);  // rows 250-295 are RAM but not glass
        link.cmd(kRamYWindow, {0x04, 0x01, 0x04, 0x01});
        link.cmd(kWriteRamRed);
        link.data({0xFF});
    }
    ASSERT_TRUE(link.refresh(kUpdatePartial));
    ASSERT_TRUE(link.refresh(kUpdatePartial));
    const std::string line = read_file((frames / "frame-0001.json").string());
    const std::string first_windows =
        "\"windows\":[{\"ram\":\"0x24\",\"x_bytes\":[5,3],\"rows\":[10,19],\"bytes\":30,"
        "\"view\":[10,74,10,24]},{\"ram\":\"0x26\",\"x_bytes\":[0,21],\"rows\":[260,260],\"bytes\":1,"
        "\"view\":null},";
    EXPECT_NE(line.find(first_windows), std::string::npos) << line;
    EXPECT_NE(line.find("\"more_windows\":7}\n"), std::string::npos) << line;
    const std::string next = read_file((frames / "frame-0002.json").string());
    EXPECT_NE(next.find("\"windows\":[],\"more_windows\":0}\n"), std::string::npos) << next;
}

// With a limit only the newest frames stay, each with its line; latest.png is the newest.
TEST_F(SimFrames, OnlyTheNewestFramesStayWhenALimitIsSet)
{
    const fs::path frames = dir("frames");
    epd_sim::Config config;
    config.frame_dir = frames.string();
    config.scale = 1;
    config.keep_frames = 3;
    epd_sim::reset(config);
    OutputCapture errors(2);
    epd_sim_test::Link link;
    for (int i = 0; i < 10; ++i) {
        draw(link, i);
        ASSERT_TRUE(link.refresh(kUpdateFull));
    }
    errors.take();
    EXPECT_EQ(names_in(frames),
              (std::vector<std::string>{"frame-0008.json", "frame-0008.png", "frame-0009.json",
                                        "frame-0009.png", "frame-0010.json", "frame-0010.png",
                                        "latest.png"}));
    EXPECT_EQ(epd_sim::frame_count(), 10u);
    EXPECT_EQ(read_bytes((frames / "latest.png").string()),
              read_bytes((frames / "frame-0010.png").string()));
}

// Frames cost no memory that stays: after the first few, a thousand more leave the heap
// where it was.
TEST_F(SimFrames, MemoryStaysFlatOverAnyNumberOfFrames)
{
    const fs::path frames = dir("frames");
    epd_sim::Config config;
    config.frame_dir = frames.string();
    config.scale = 1;
    config.keep_frames = 2;
    config.keep_events = false;
    epd_sim::reset(config);
    OutputCapture errors(2);
    epd_sim_test::Link link;
    auto refreshes = [&](int count) {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(link.refresh(kUpdatePartial));
    };
    refreshes(20);
    const size_t before = heap_in_use();
    refreshes(1000);
    const size_t after = heap_in_use();
    errors.take();
    EXPECT_EQ(epd_sim::frame_count(), 1020u);
    EXPECT_LE(after, before + 1024) << "the heap grew by " << after - before << " bytes";
}

// The animation holds every frame of the run, each shown for as long as the panel showed
// it (the last for two seconds); it appears under its name only when the run ends.
TEST_F(SimFrames, TheAnimationOfARunHoldsEveryFrameForAsLongAsItShowed)
{
    const fs::path out = dir("animation");
    fs::create_directories(out);
    const fs::path animation = out / "run.png";
    epd_sim::Config config;
    config.animation_path = animation.string();  // and no frames
    epd_sim::reset(config);
    epd_sim_test::Link link;
    const int gaps_ms[] = {1250, 40};
    std::vector<epd_sim::Colour> first;
    for (int i = 0; i < 3; ++i) {
        draw(link, i * 20);
        ASSERT_TRUE(link.refresh(kUpdateFull));
        if (i == 0) {
            for (int y = 0; y < 122; ++y)
                for (int x = 0; x < 250; ++x) first.push_back(epd_sim::landscape(x, y));
        }
        if (i < 2) lguSleep(gaps_ms[i] / 1000.0);
    }
    EXPECT_FALSE(fs::exists(animation)) << "in place before the run ended";
    epd_sim::reset();

    EXPECT_EQ(names_in(out), std::vector<std::string>{"run.png"}) << "a temporary left behind";
    const std::vector<Chunk> chunks = chunks_of(read_bytes(animation.string()));
    std::vector<std::string> types;
    for (const Chunk &c : chunks) types.push_back(c.type);
    ASSERT_EQ(types, (std::vector<std::string>{"IHDR", "acTL", "PLTE", "fcTL", "IDAT", "fcTL",
                                               "fdAT", "fcTL", "fdAT", "IEND"}));
    EXPECT_EQ(be32(chunks[1].data, 0), 3u) << "frames";
    EXPECT_EQ(be32(chunks[1].data, 4), 0u) << "plays for ever";
    std::vector<uint32_t> sequence, delays;
    for (const Chunk &c : chunks) {
        if (c.type == "fcTL") {
            sequence.push_back(be32(c.data, 0));
            delays.push_back(uint32_t(c.data[20]) << 8 | c.data[21]);
            EXPECT_EQ(uint32_t(c.data[22]) << 8 | c.data[23], 1000u) << "milliseconds";
            EXPECT_EQ(be32(c.data, 4), 750u);
            EXPECT_EQ(be32(c.data, 8), 366u);
        }
        if (c.type == "fdAT") sequence.push_back(be32(c.data, 0));
    }
    EXPECT_EQ(sequence, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    // Between two redraws lie the gap slept and the busy wait of the first (3 ms).
    EXPECT_EQ(delays, (std::vector<uint32_t>{1250 + 3, 40 + 3, 2000}));
    // A reader that knows no animation sees the first frame.
    std::vector<epd_sim::Colour> still;
    ASSERT_TRUE(epd_sim::read_png(animation.string(), still));
    EXPECT_EQ(still, first);
}

// Emulated panels take the same settings: the newest frames kept, and the animation put in
// place when the emulator is freed.
TEST_F(SimFrames, EmulatedPanelsKeepTheNewestFramesAndFinishTheirAnimation)
{
    const fs::path frames = dir("panel-frames");
    const fs::path animation = fs::path(scratch_dir()) / "panel-run.png";
    EpdEmulatorSettings settings = epd_sim::EmulatedPanel::defaults();
    const std::string frames_text = frames.string(), animation_text = animation.string();
    settings.frames_dir = frames_text.c_str();
    settings.scale = 1;
    settings.keep_frames = 2;
    settings.animation_path = animation_text.c_str();
    {
        epd_sim::EmulatedPanel emulated(settings);
        const EpdBus bus = emulated.bus();
        EpdPanel *panel = nullptr;
        EpdCanvas *canvas = nullptr;
        ASSERT_EQ(epd_panel_open_bus(&bus, &panel), 0);
        ASSERT_EQ(epd_canvas_new(250, 122, EPD_LANDSCAPE, &canvas), 0);
        for (int i = 0; i < 4; ++i) {
            epd_canvas_rectangle(canvas, 10 * i, 10, 10 * i + 30, 60, EPD_RED, 1, 1);
            ASSERT_EQ(epd_panel_show(panel, canvas, EPD_FULL, nullptr), 0);
        }
        epd_canvas_free(canvas);
        epd_panel_free(panel);
        EXPECT_EQ(emulated.frame_count(), 4u);
        EXPECT_EQ(names_in(frames),
                  (std::vector<std::string>{"frame-0003.json", "frame-0003.png", "frame-0004.json",
                                            "frame-0004.png", "latest.png"}));
        EXPECT_FALSE(fs::exists(animation));
    }
    const std::vector<Chunk> chunks = chunks_of(read_bytes(animation.string()));
    ASSERT_GE(chunks.size(), 2u);
    EXPECT_EQ(chunks[1].type, "acTL");
    EXPECT_EQ(be32(chunks[1].data, 0), 4u);
}

// Lowers the largest file this process may write, and ignores the signal that would
// otherwise end it, while in scope: writes past the limit fail with "File too large", as on
// a full filesystem.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

// A frame that cannot be written is said once, with the reason; no partial file is left
// and no later frame is tried.
TEST_F(SimFrames, AFrameThatCannotBeWrittenIsSaidOnceAndLeavesNothingHalfWritten)
{
    const fs::path frames = dir("frames");
    epd_sim::Config config;
    config.frame_dir = frames.string();
    epd_sim::reset(config);
    epd_sim_test::Link link;
    OutputCapture errors(2);
    {
        const FileSizeLimit limit(1000);  // a line fits, a picture (some kilobytes) does not
        draw_noise(link);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(link.refresh(kUpdateFull));
    }
    const std::vector<std::string> said = lines_of(errors.take());
    ASSERT_EQ(said.size(), 2u) << "the folder, then one failure: " << testing::PrintToString(said);
    EXPECT_EQ(said[1], "epd-sim: cannot write " + (frames / "frame-0001.png").string() +
                           ": File too large; no more pictures are written");
    EXPECT_EQ(names_in(frames), std::vector<std::string>{}) << "a line or a part left behind";
    EXPECT_EQ(epd_sim::frame_count(), 0u);
}

// A trace that runs out of room ends at the end of a whole line, and says where once.
TEST_F(SimFrames, ATraceThatCannotBeWrittenEndsOnAWholeLineAndSaysSoOnce)
{
    const fs::path out = dir("trace");
    fs::create_directories(out);
    const fs::path trace = out / "run.trace";
    epd_sim::Config config;
    config.trace_path = trace.string();
    epd_sim::reset(config);
    OutputCapture errors(2);
    {
        const FileSizeLimit limit(1000);
        epd_sim_test::Link link;
        draw(link, 0);
        link.refresh(kUpdateFull);
    }
    epd_sim::reset();
    const std::string text = read_file(trace.string());
    const std::vector<std::string> lines = lines_of(text);
    EXPECT_LE(text.size(), 1000u);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "cut in the middle of a line";
    const std::vector<std::string> said = lines_of(errors.take());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "epd-sim: cannot write the trace file " + trace.string() +
                           " (File too large); it ends after line " + std::to_string(lines.size()) +
                           ", and nothing more is traced");
}

// A device that takes nothing (a full disk) gets no line at all, and is said once.
TEST_F(SimFrames, ATraceOnAFullDeviceIsSaidOnce)
{
    epd_sim::Config config;
    config.trace_path = "/dev/full";
    epd_sim::reset(config);
    OutputCapture errors(2);
    {
        epd_sim_test::Link link;
    }
    epd_sim::reset();
    EXPECT_EQ(lines_of(errors.take()),
              std::vector<std::string>{"epd-sim: cannot write the trace file /dev/full (No space "
                                       "left on device); it ends after line 0, and nothing more "
                                       "is traced"});
}

// Every frame's line is JSON a real parser takes, whatever its numbers: JSON has no NaN or
// infinity, and a duration of 1e308 ms has 309 digits.
TEST(FrameSidecarLine, IsJsonForAnyDurationAndTime)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double durations[] = {nan, -nan, inf, -inf, 1e308, -DBL_MAX, 0.4, -0.4, 15000};
    const int64_t times[] = {INT64_MIN, -1, INT64_MAX};
    epd_sim::PendingFindings findings;
    findings.add("bad byte \xFF and a \"quote\"");
    std::string lines;
    for (const double duration : durations) {
        for (const int64_t t : times) {
            char given[64];
            std::snprintf(given, sizeof given, "%a ", duration);
            lines += given + epd_sim::frame_sidecar_line("frame-0001.png", 1, {0xF7, t, t, duration}, findings,
                                                         epd_sim::RamWrites{});
        }
    }
    const std::string path = scratch_dir() + "lines";
    std::ofstream(path, std::ios::binary) << lines;
    // Python's own parser, and its own idea of each number: null where there is none, else
    // the duration to within half a millisecond.
    const char *check =
        "import json, math, sys\n"
        "for n, row in enumerate(open(sys.argv[1], encoding='utf-8')):\n"
        "    given, line = row.split(' ', 1)\n"
        "    value = float.fromhex(given)\n"
        "    got = json.loads(line, parse_constant=lambda c: sys.exit('not JSON: ' + c))\n"
        "    d = got['duration_ms']\n"
        "    ok = d is None if not math.isfinite(value) else abs(d - value) <= 0.5\n"
        "    assert ok and got['frame'] == 'frame-0001.png', (n, given, d)\n"
        "print('checked', n + 1)\n";
    const ProcessResult run = run_process({EPD_PYTHON, "-c", check, path});
    EXPECT_EQ(run.exit_status, 0) << run.err << "\n"
                                  << lines;
    EXPECT_EQ(run.out, "checked 27\n");
}

}  // namespace
