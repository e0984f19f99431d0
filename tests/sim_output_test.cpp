// What the emulator leaves for people to look at: PNG frames of the panel, and its
// configuration from the environment.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "epd_commands.h"
#include "epd_sim.h"
#include "support/fifo_reader.h"
#include "support/process.h"
#include "support/sim_stream.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

using epd_sim::Colour;

// These tests point the process-wide emulator at folders and trace files of their own. Resetting
// after each test as well as before it closes any trace and drops the folder, so no later redraw
// writes into them.
class SimOutput : public ::testing::Test {
protected:
    void SetUp() override { epd_sim::reset(); }
    void TearDown() override { epd_sim::reset(); }

    // Clears what an earlier run left under this name and returns the path without creating it, so
    // the caller has to create the folder. Symbolic links inside are removed without following
    // them, so their targets stay.
    fs::path fresh_dir(const std::string &name)
    {
        const fs::path dir = fs::path(scratch_dir()) / name;
        fs::remove_all(dir);
        return dir;
    }
};

// A picture with all three colours in rows and columns that tell the axes apart.
void draw_pattern(const epd_sim_test::Link &link)
{
    std::vector<uint8_t> bw, red;
    for (int row = 0; row < 250; ++row) {
        // A row is 22 bytes or 176 bits, more than the 122 pixels that are visible across the
        // panel.
        for (int x = 0; x < 22; ++x) {
            // The cast keeps the low eight bits: row 40 and x 3 give 280 + 39 = 319, stored as 63.
            // The different steps for rows and columns make a swapped or mirrored picture differ
            // from the right one.
            bw.push_back(static_cast<uint8_t>(row * 7 + x * 13));
            red.push_back(static_cast<uint8_t>((row % 5 == 0 && x % 3 == 0) ? 0x3C : 0x00));
        }
    }
    link.position(kXIncrementYIncrement, 0, 0);
    link.cmd(kWriteRamBlackWhite);
    link.data(bw);
    // The first stream moved the address on, so it is set back for the red data to start at the
    // same corner.
    link.position(kXIncrementYIncrement, 0, 0);
    link.cmd(kWriteRamRed);
    link.data(red);
}

// Lists the panel row by row, so pixel (x, y) is at y * 250 + x and (3, 2) is at 503. The
// comparisons with read_png depend on both using this order.
std::vector<Colour> landscape_now()
{
    std::vector<Colour> pixels;
    for (int y = 0; y < 122; ++y) {
        for (int x = 0; x < 250; ++x) pixels.push_back(epd_sim::landscape(x, y));
    }
    return pixels;
}

TEST_F(SimOutput, EachRedrawWritesAFrameThatReadsBack)
{
    const fs::path dir = fresh_dir("sim_frames");
    fs::create_directories(dir);
    // Number 99 is far beyond the two frames drawn here, so this file can disappear only through
    // the clean-up, not by being overwritten.
    std::ofstream(dir / "frame-0099.png") << "left from an earlier run";
    std::ofstream(dir / "notes.txt") << "not ours";

    epd_sim::Config config;
    config.frame_dir = dir.string();
    // The picture is enlarged twofold, yet reading it back must give one entry for each panel
    // pixel.
    config.scale = 2;
    epd_sim::reset(config);
    epd_sim_test::Link link;
    draw_pattern(link);
    // Descriptor 2 is standard error. The line naming the folder comes with the first redraw, not
    // with the reset, so the capture can start here.
    OutputCapture errors(2);
    ASSERT_TRUE(link.refresh(kUpdateFull));
    const std::string err = errors.take();
    EXPECT_NE(err.find("epd-sim: panel pictures go to " + dir.string() + "/"), std::string::npos)
        << err;

    const std::vector<Colour> expected = landscape_now();
    ASSERT_EQ(epd_sim::frame_count(), 1u);
    ASSERT_EQ(epd_sim::last_frame(), (dir / "frame-0001.png").string());
    EXPECT_FALSE(fs::exists(dir / "frame-0099.png")) << "stale frame kept";
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));
    std::vector<Colour> back;
    ASSERT_TRUE(epd_sim::read_png(epd_sim::last_frame(), back));
    EXPECT_EQ(back, expected);
    ASSERT_TRUE(epd_sim::read_png((dir / "latest.png").string(), back));
    EXPECT_EQ(back, expected);
    // Counts the pixels of each colour. A picture of one colour would also match its file, but
    // would not show that all three survive the trip.
    int counts[3] = {};
    for (Colour c : expected) ++counts[static_cast<int>(c)];
    EXPECT_GT(counts[0], 0);
    EXPECT_GT(counts[1], 0);
    EXPECT_GT(counts[2], 0);

    // The next redraw gets the next number, and latest.png follows it.
    link.position(kXIncrementYIncrement, 0, 0);
    link.cmd(kWriteRamRed);
    // Clears the red memory, 22 * 250 = 5500 bytes, and leaves black and white alone, so the
    // second picture differs from the first where red was.
    link.data(std::vector<uint8_t>(22 * 250, 0x00));
    ASSERT_TRUE(link.refresh(kUpdateFull));
    ASSERT_EQ(epd_sim::frame_count(), 2u);
    EXPECT_EQ(epd_sim::last_frame(), (dir / "frame-0002.png").string());
    ASSERT_TRUE(epd_sim::read_png((dir / "latest.png").string(), back));
    EXPECT_EQ(back, landscape_now());
    EXPECT_NE(back, expected);
}

// A directory iterator gives no fixed order, so the names are sorted before they are compared with
// a list.
std::vector<std::string> names_in(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The picture folder may hold what is not the emulator's own. A FIFO or a link at a
// picture's name is written through, never replaced; the clean-up of an earlier run
// removes only regular files named as the emulator names its frames.
TEST_F(SimOutput, FramesGoThroughFifosAndLinksAndLeaveOthersAlone)
{
    const fs::path dir = fresh_dir("sim_frames_kinds");
    const fs::path elsewhere = fresh_dir("sim_frames_elsewhere");
    fs::create_directories(dir);
    fs::create_directories(elsewhere);
    // The reader has to be there before the emulator opens the pipe, because opening a FIFO for
    // writing waits or fails while nobody reads it.
    FifoReader latest((dir / "latest.png").string());
    std::ofstream(elsewhere / "first.png") << "old";
    fs::create_symlink(elsewhere / "first.png", dir / "frame-0001.png");
    // Two frames are drawn, so numbers 7 to 9 are not written and show the clean-up alone. The
    // link and the FIFO must stay and the regular file 9 must go, while frame-notes.png stays
    // because it has no number.
    std::ofstream(elsewhere / "kept.png") << "kept";
    fs::create_symlink(elsewhere / "kept.png", dir / "frame-0007.png");
    ASSERT_EQ(::mkfifo((dir / "frame-0008.png").c_str(), 0600), 0);
    std::ofstream(dir / "frame-0009.png") << "left from an earlier run";
    std::ofstream(dir / "frame-notes.png") << "a person's own";

    epd_sim::Config config;
    config.frame_dir = dir.string();
    config.scale = 1;
    epd_sim::reset(config);
    epd_sim_test::Link link;
    draw_pattern(link);
    OutputCapture errors(2);
    ASSERT_TRUE(link.refresh(kUpdateFull));
    const std::vector<Colour> first = landscape_now();
    link.position(kXIncrementYIncrement, 0, 0);
    link.cmd(kWriteRamRed);
    link.data(std::vector<uint8_t>(22 * 250, 0x00));
    ASSERT_TRUE(link.refresh(kUpdateFull));
    const std::string err = errors.take();
    EXPECT_EQ(err.find("cannot"), std::string::npos) << err;

    // Writing a new file and renaming it over this name would give a good picture but replace the
    // link, so the link itself is checked as well as its target.
    EXPECT_TRUE(fs::is_symlink(dir / "frame-0001.png"));
    std::vector<Colour> back;
    ASSERT_TRUE(epd_sim::read_png((elsewhere / "first.png").string(), back));
    EXPECT_EQ(back, first);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "frame-0002.png")));
    EXPECT_TRUE(fs::is_fifo(dir / "latest.png"));
    // A pipe cannot be rewound, so the two pictures arrive one after the other. Comparing inside
    // EXPECT_TRUE keeps the binary data out of a failure message.
    EXPECT_TRUE(latest.take() == read_file((dir / "frame-0001.png").string()) +
                                     read_file((dir / "frame-0002.png").string()))
        << "latest.png's pipe did not get both pictures";
    // Only frame-0009.png is gone from the files set up above. Each new frame has a .json file
    // beside it.
    EXPECT_EQ(names_in(dir),
              (std::vector<std::string>{"frame-0001.json", "frame-0001.png", "frame-0002.json",
                                        "frame-0002.png", "frame-0007.png", "frame-0008.png",
                                        "frame-notes.png", "latest.png"}));
    EXPECT_TRUE(fs::is_fifo(dir / "frame-0008.png"));
    EXPECT_EQ(read_file((dir / "frame-0007.png").string()), "kept");
    EXPECT_EQ(names_in(elsewhere), (std::vector<std::string>{"first.png", "kept.png"}));
}

// The trace is written where it is named: to a FIFO's reader, or through a link into the
// file the link names.
TEST_F(SimOutput, TraceGoesThroughAFifoOrALink)
{
    const fs::path dir = fresh_dir("sim_trace_kinds");
    fs::create_directories(dir);
    FifoReader fifo((dir / "trace.pipe").string());
    std::ofstream(dir / "real.trace") << "old";
    // The target is relative, so it is resolved from the link's own folder, not from the working
    // directory.
    fs::create_symlink("real.trace", dir / "run.trace");
    for (const char *name : {"trace.pipe", "run.trace"}) {
        SCOPED_TRACE(name);
        epd_sim::Config config;
        config.trace_path = (dir / name).string();
        epd_sim::reset(config);
        {
            // Building the Link makes the calls that fill the trace. Its scope ends before the
            // reset, so it does not outlive the handles it holds.
            epd_sim_test::Link link;
        }
        epd_sim::reset();  // closes the trace
    }
    const std::string through_fifo = fifo.take();
    // Searching backwards from position 0 can match only at the start, so this tests how the trace
    // begins.
    EXPECT_EQ(through_fifo.rfind("lgGpiochipOpen(0) = 0\n", 0), 0u) << through_fifo;
    // Both turns start from a reset and make the same calls, so the traces must be equal byte for
    // byte, with nothing left of the old content.
    EXPECT_EQ(read_file((dir / "real.trace").string()), through_fifo);
    EXPECT_TRUE(fs::is_fifo(dir / "trace.pipe"));
    EXPECT_EQ(fs::read_symlink(dir / "run.trace"), "real.trace");
}

TEST_F(SimOutput, WritePngScalesAndReadPngRefusesOtherFiles)
{
    const fs::path dir = fresh_dir("sim_png");
    fs::create_directories(dir);
    epd_sim_test::Link link;
    draw_pattern(link);
    ASSERT_TRUE(link.refresh(kUpdateFull));
    EXPECT_EQ(epd_sim::frame_count(), 0u) << "no folder configured";

    const std::string path = (dir / "one.png").string();
    // Writes the panel as it is now, on request, so it works without a frame folder.
    ASSERT_TRUE(epd_sim::write_png(path));
    EXPECT_GT(fs::file_size(path), 0u);
    std::vector<Colour> back;
    ASSERT_TRUE(epd_sim::read_png(path, back));
    EXPECT_EQ(back, landscape_now());

    std::ofstream(dir / "text.png") << "not a picture";
    EXPECT_FALSE(epd_sim::read_png((dir / "text.png").string(), back));
    EXPECT_FALSE(epd_sim::read_png((dir / "missing.png").string(), back));
}

// Clears the emulator's variables for one scope and then restores them, so a tester's own settings
// cannot alter a case and one case cannot leak into the next. The environment belongs to the whole
// process, so no other thread may use it meanwhile.
class ScopedEnvironment {
public:
    ScopedEnvironment()
    {
        for (const char *name : kNames) {
            // An unset variable gives null and is not saved, while an empty one is. The value is
            // copied because getenv's pointer may not survive the unsetenv below.
            if (const char *v = std::getenv(name)) saved_.emplace_back(name, v);
            unsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        // Everything is cleared first, so a variable that a case set but that was unset before
        // does not remain.
        for (const char *name : kNames) unsetenv(name);
        for (const auto &[name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }
    // A variable the emulator reads has to be listed here, or its value would carry over between
    // cases.
    static constexpr const char *kNames[] = {"EPD_SIM_FRAMES", "EPD_SIM_SCALE", "EPD_SIM_TIMING",
                                             "EPD_SIM_TRACE", "EPD_SIM_FAULT", "EPD_SIM_BOARD",
                                             "EPD_SIM_CLOCK", "EPD_SIM_HELD"};

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

// Reduces the chips to their numbers in their given order, so the cases can compare them without
// the labels.
std::vector<int> chip_numbers(const epd_sim::Config &c)
{
    std::vector<int> numbers;
    for (const epd_sim::Chip &chip : c.chips) numbers.push_back(chip.number);
    return numbers;
}

// One set of variables and what must come of it. A predicate in place of a whole expected Config
// lets a case check just the settings it is about.
struct EnvCase {
    const char *name;
    std::vector<std::pair<const char *, const char *>> vars;
    std::function<bool(const epd_sim::Config &)> holds;
    const char *warning;  // part of the line on standard error, or "" for none
};

TEST_F(SimOutput, ConfigurationFromEnvironment)
{
    using epd_sim::Config;
    // A bad value does not stop the reading: the setting keeps its default and a warning names it.
    // In a list only the bad item is dropped, so no-panel,smoke keeps no-panel and 25,x keeps 25.
    // An empty EPD_SIM_FRAMES turns the pictures off, unlike an unset one, which gives epd-frames.
    const std::vector<EnvCase> cases = {
        {"defaults", {}, [](const Config &c) {
             // These defaults differ from those of a plain Config, which has the virtual clock,
             // keeps events and names no frame folder.
             return c.frame_dir == "epd-frames" && c.scale == 3 &&
                    c.timing == epd_sim::Timing::Short && c.trace_path.empty() && c.faults == 0 &&
                    chip_numbers(c) == std::vector<int>{0, 1} && c.clock == epd_sim::Clock::Real &&
                    c.held_lines.empty() && !c.keep_events;
         },
         ""},
        // clang-format off
        {"all set",
         {{"EPD_SIM_FRAMES", "pics/"}, {"EPD_SIM_SCALE", "16"}, {"EPD_SIM_TIMING", "lifelike"},
          {"EPD_SIM_TRACE", "run.trace"}, {"EPD_SIM_FAULT", "no-panel, busy-read"},
          {"EPD_SIM_BOARD", "pi5-old-kernel"}, {"EPD_SIM_CLOCK", "virtual"},
          {"EPD_SIM_HELD", "25, 8"}},
         [](const Config &c) {
             // The closing slash of the folder is dropped, spaces after commas are accepted, and
             // held lines keep the order given.
             return c.frame_dir == "pics" && c.scale == 16 &&
                    c.timing == epd_sim::Timing::Lifelike && c.trace_path == "run.trace" &&
                    c.faults == (epd_sim::kNoPanel | epd_sim::kBusyReadFails) &&
                    chip_numbers(c) == std::vector<int>{0, 1, 4} &&
                    c.clock == epd_sim::Clock::Virtual && c.held_lines == std::vector<int>{25, 8};
         },
         ""},
        // clang-format on
        {"other faults", {{"EPD_SIM_FAULT", "chip-open,spi-open,busy-stuck"}}, [](const Config &c) {
             return c.faults ==
                    (epd_sim::kChipOpenFails | epd_sim::kSpiOpenFails | epd_sim::kBusyStuckHigh);
         },
         ""},
        {"frames off", {{"EPD_SIM_FRAMES", "off"}}, [](const Config &c) { return c.frame_dir.empty(); }, ""},
        {"frames empty", {{"EPD_SIM_FRAMES", ""}}, [](const Config &c) { return c.frame_dir.empty(); }, ""},
        {"scale 0", {{"EPD_SIM_SCALE", "0"}}, [](const Config &c) { return c.scale == 3; }, "EPD_SIM_SCALE=0"},
        {"scale text", {{"EPD_SIM_SCALE", "3x"}}, [](const Config &c) { return c.scale == 3; }, "EPD_SIM_SCALE=3x"},
        {"timing", {{"EPD_SIM_TIMING", "slow"}}, [](const Config &c) { return c.timing == epd_sim::Timing::Short; }, "EPD_SIM_TIMING=slow"},
        {"fault", {{"EPD_SIM_FAULT", "no-panel,smoke"}}, [](const Config &c) { return c.faults == epd_sim::kNoPanel; }, "'smoke'"},
        {"board", {{"EPD_SIM_BOARD", "pi9"}}, [](const Config &c) { return chip_numbers(c) == std::vector<int>{0, 1}; }, "EPD_SIM_BOARD=pi9"},
        {"clock", {{"EPD_SIM_CLOCK", "fast"}}, [](const Config &c) { return c.clock == epd_sim::Clock::Real; }, "EPD_SIM_CLOCK=fast"},
        {"held", {{"EPD_SIM_HELD", "25,x"}}, [](const Config &c) { return c.held_lines == std::vector<int>{25}; }, "'x'"},
    };
    for (const EnvCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the setenv calls, since it clears the same variables. Its destructor
        // restores them at the end of each turn.
        ScopedEnvironment env;
        for (const auto &[name, value] : c.vars) setenv(name, value, 1);
        OutputCapture errors(2);
        const epd_sim::Config config = epd_sim::config_from_environment();
        const std::string err = errors.take();
        EXPECT_TRUE(c.holds(config));
        // An empty string asks for silence, so an accepted setting must print nothing at all.
        // Otherwise the message must contain the given part and begin with the emulator's prefix.
        if (*c.warning) {
            EXPECT_NE(err.find(c.warning), std::string::npos) << err;
            EXPECT_EQ(err.rfind("epd-sim: ", 0), 0u) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

}  // namespace
