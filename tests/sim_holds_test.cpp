// One program to a frames folder and to a trace file: a second one pointed at the same
// folder or trace stops (or, for a panel object, writes nothing) and names the holder, and
// what the first one wrote stays whole. And a run clears what a killed run left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "emulated_panel.h"
#include "epd_core.h"
#include "support/process.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

// Every file of a folder with its bytes.
std::map<std::string, std::string> contents_of(const fs::path &dir)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::directory_iterator(dir)) {
        files[entry.path().filename().string()] = read_file(entry.path().string());
    }
    return files;
}

void write_text(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A panel object writing into `frames`, and a full refresh of a picture that differs per call.
struct PanelOnFolder {
    explicit PanelOnFolder(const std::string &frames) : dir(frames)
    {
        EpdEmulatorSettings settings = epd_sim::EmulatedPanel::defaults();
        settings.frames_dir = dir.c_str();
        settings.scale = 1;
        emulated = std::make_unique<epd_sim::EmulatedPanel>(settings);
        const EpdBus bus = emulated->bus();
        EXPECT_EQ(epd_panel_open_bus(&bus, &panel), 0);
        EXPECT_EQ(epd_canvas_new(250, 122, EPD_LANDSCAPE, &canvas), 0);
    }
    ~PanelOnFolder()
    {
        epd_canvas_free(canvas);
        epd_panel_free(panel);
    }
    void show(int n)
    {
        epd_canvas_rectangle(canvas, 5 * n, 10, 5 * n + 20, 60, EPD_BLACK, 1, 1);
        EXPECT_EQ(epd_panel_show(panel, canvas, EPD_FULL, nullptr), 0);
    }
    std::string dir;
    std::unique_ptr<epd_sim::EmulatedPanel> emulated;
    EpdPanel *panel = nullptr;
    EpdCanvas *canvas = nullptr;
};

TEST(FolderHold, ASecondPanelOnTheFolderWritesNothingAndTheFirstKeepsEveryFrame)
{
    const std::string frames = scratch_dir() + "frames";
    OutputCapture errors(2);
    PanelOnFolder first(frames), second(frames);
    for (int n = 1; n <= 9; ++n) {
        first.show(n);
        second.show(n);  // interleaved, as two programs' refreshes would be
    }
    const std::string said = errors.take();
    EXPECT_EQ(first.emulated->frame_count(), 9u);
    EXPECT_EQ(second.emulated->frame_count(), 0u);
    EXPECT_NE(said.find("in use by process " + std::to_string(::getpid())), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "said once: " << said;
    const auto files = contents_of(frames);
    EXPECT_EQ(files.size(), 19u) << "nine frames, their lines and latest.png";
    for (int n = 1; n <= 9; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", n);
        EXPECT_EQ(files.count(name), 1u) << name;
    }
    EXPECT_EQ(files.at("latest.png"), files.at("frame-0009.png")) << "latest.png is the newest";
}

// Two panel objects on one trace file: the second is refused, saying who has it, and the
// first one's lines stay whole.
TEST(FolderHold, ASecondPanelOnTheTraceIsRefusedAndTheFirstKeepsItsLines)
{
    const std::string trace = scratch_dir() + "trace";
    EpdEmulatorSettings settings = epd_sim::EmulatedPanel::defaults();
    settings.trace_path = trace.c_str();
    OutputCapture errors(2);
    EpdEmulator *second = nullptr;
    {
        epd_sim::EmulatedPanel tracing(settings);
        const EpdBus bus = tracing.bus();
        EpdPanel *panel = nullptr;
        EpdCanvas *canvas = nullptr;
        ASSERT_EQ(epd_panel_open_bus(&bus, &panel), 0);
        ASSERT_EQ(epd_canvas_new(250, 122, EPD_LANDSCAPE, &canvas), 0);
        ASSERT_EQ(epd_panel_show(panel, canvas, EPD_FULL, nullptr), 0);
        epd_canvas_free(canvas);
        const std::string before = read_file(trace);
        EXPECT_EQ(epd_emulator_new(&settings, &second), EPD_EMULATOR_E_TRACE);
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(read_file(trace), before) << "not cut by the refused open";
        EXPECT_FALSE(before.empty());
        epd_panel_free(panel);
    }
    const std::string said = errors.take();
    EXPECT_NE(said.find("trace file " + trace + " is in use by process " + std::to_string(::getpid())),
              std::string::npos)
        << said;
}

// The test holds the folder or the trace as a program on the emulator would; the demo
// started after it must stop at once, leaving every byte where it was.
TEST(FolderHold, AProgramOnAHeldFolderOrTraceExitsOneNamingTheHolder)
{
    for (const std::string held : {"frames", "trace"}) {
        SCOPED_TRACE(held);
        const fs::path dir = fs::path(scratch_dir()) / held;
        const fs::path frames = dir / "frames", trace = dir / "trace";
        fs::create_directories(frames);
        write_text(frames / "frame-0001.png", "the first program's frame");
        write_text(frames / "frame-0001.json", "{}\n");
        write_text(trace, "lgGpiochipOpen(0) = 0\n");
        const int fd = ::open((held == "frames" ? frames : trace).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        const auto before = contents_of(frames);

        const ProcessResult run = run_process(
            {EPD_DEMO_PATH}, {"EPD_SIM_CLOCK=virtual", "EPD_SIM_FRAMES=" + frames.string(), "EPD_SIM_TRACE=" + trace.string()},
            dir.string(), 60);
        ::close(fd);
        EXPECT_EQ(run.exit_status, 1) << run.err;
        EXPECT_NE(run.err.find("in use by process " + std::to_string(::getpid())), std::string::npos)
            << run.err;
        EXPECT_EQ(run.out.find("end"), std::string::npos) << "stopped before the panel: " << run.out;
        EXPECT_EQ(contents_of(frames), before);
        EXPECT_EQ(read_file(trace.string()), "lgGpiochipOpen(0) = 0\n");
    }
}

// A run killed between writing a frame and renaming it left temporaries, and a line whose
// picture never came. The next run removes those of its own names that are regular files,
// and nothing else.
TEST(FolderHold, ARunClearsWhatAKilledRunLeft)
{
    const fs::path frames = fs::path(scratch_dir()) / "frames";
    fs::create_directories(frames / "frame-0004.png.partQ1w2E3");  // a folder: not ours
    const std::vector<std::string> leftovers = {"frame-0003.png.partAb12Cd", "frame-0003.json",
                                                "latest.png.part4242", "latest.png.partZZ99aa",
                                                "latest.png.old7Gh3Jk", "frame-12345.png.oldabcdef",
                                                "frame-0002.json.partQwErTy"};
    const std::vector<std::string> others = {"frame-notes.png.part1", "latest.png.partial",
                                             "frame-0003.png.part", "photo.png.partAb12Cd",
                                             "frame-0002.json.old"};
    for (const std::string &name : leftovers) write_text(frames / name, "left");
    for (const std::string &name : others) write_text(frames / name, "mine");
    fs::create_symlink("elsewhere.png", frames / "latest.png.partLnk001");
    ASSERT_EQ(::mkfifo((frames / "frame-0005.png.partFifo01").c_str(), 0600), 0);
    {
        PanelOnFolder panel(frames.string());
        panel.show(1);
    }
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(frames)) names.push_back(entry.path().filename().string());
    for (const std::string &name : leftovers) {
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name << " is still there";
    }
    for (const std::string &name : others) {
        EXPECT_EQ(read_file((frames / name).string()), "mine") << name;
    }
    EXPECT_TRUE(fs::is_symlink(frames / "latest.png.partLnk001"));
    EXPECT_TRUE(fs::is_fifo(frames / "frame-0005.png.partFifo01"));
    EXPECT_TRUE(fs::is_directory(frames / "frame-0004.png.partQ1w2E3"));
    EXPECT_TRUE(fs::exists(frames / "frame-0001.png"));
    EXPECT_TRUE(fs::exists(frames / "latest.png"));
}

}  // namespace
