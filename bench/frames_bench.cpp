// The emulator's pictures: a frame encoded as the palette PNG the writer makes, a full
// frame through the emulator with and without its picture files, and the demo as a
// program with and without its frames (CPU of the process, user and system).
//   bench/epd_bench --benchmark_filter=Frame|DemoProgram
//   python3 bench/frames_pillow.py     the same picture through Pillow, and the demo's ratio
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "2in13_epd.h"
#include "demo_picture.h"
#include "epd_gui.h"
#include "epd_sim.h"
#include "quietly.h"
#include "png_palette.h"
#include "palette.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

fs::path scratch(const char *name)
{
    const char *tmp = std::getenv("TMPDIR");
    const fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") /
                         (std::string(name) + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The lgpio emulator showing the demo's picture, after the GUI set-up.
void show_demo_picture(epd_sim::Config config)
{
    config.keep_events = false;
    epd_sim::reset(config);
    quietly([] {
        EPD_GPIO_Init();
        EPD_HW_Init_GUI();
        Image_Init(BWimage, EPD_WIDTH, EPD_HEIGHT, 90, 255);
        Image_Init(RWimage, EPD_WIDTH, EPD_HEIGHT, 90, 255);
        Demo_Draw_Picture();
        EPD_Display(BWimage, RWimage);
    });
}

// The glass as the frame writer sees it: the landscape view in the emulator's palette.
epd_image::IndexedPicture glass_picture()
{
    epd_image::IndexedPicture picture;
    picture.width = epd_sim::kPanelRows;
    picture.height = epd_sim::kPanelColumns;
    picture.palette = {epd_image::kWhiteRgb, epd_image::kBlackRgb, epd_image::kRedRgb};
    for (int y = 0; y < epd_sim::kPanelColumns; y++) {
        for (int x = 0; x < epd_sim::kPanelRows; x++) {
            picture.index.push_back(static_cast<uint8_t>(epd_sim::landscape(x, y)));
        }
    }
    return picture;
}

// The demo's picture as a palette PNG at the scale given (the emulator's default is 3).
void BM_FramePaletteEncode(benchmark::State &state)
{
    epd_sim::Config config;
    show_demo_picture(config);
    const epd_image::IndexedPicture picture = glass_picture();
    std::vector<uint8_t> png;
    std::string error;
    for (auto _ : state) {
        if (!epd_image::encode_palette_png(picture, uint32_t(state.range(0)), png, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = double(png.size());
}
BENCHMARK(BM_FramePaletteEncode)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// One full frame (both planes and the refresh) through the lgpio emulator on its virtual
// clock, with frames:0 no picture files, with frames:1 the frame, its line and latest.png
// written at scale 3 into a folder on TMPDIR.
void BM_FullFrameWithPictures(benchmark::State &state)
{
    epd_sim::Config config;
    const fs::path dir = scratch("epd-bench-frames");
    if (state.range(0)) config.frame_dir = (dir / "frames").string();
    show_demo_picture(config);
    for (auto _ : state) {
        EPD_Display(BWimage, RWimage);
    }
    state.counters["frames"] = double(epd_sim::frame_count());
    if (EPD_Failed() || !epd_sim::findings().empty()) state.SkipWithError("the emulated panel reported a failure");
    epd_sim::reset();
    fs::remove_all(dir);
}
BENCHMARK(BM_FullFrameWithPictures)->ArgName("frames")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The CPU time (user and system) of one run of a program, or a negative number when it
// could not be run or did not exit 0.
double program_cpu_seconds(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                           const std::string &cwd)
{
    std::vector<std::string> environment;
    for (char **e = environ; *e; e++) {
        if (std::string(*e).rfind("EPD_SIM_", 0) != 0) environment.push_back(*e);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char *> args, envp;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    for (const std::string &e : environment) envp.push_back(const_cast<char *>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string cwd_before = fs::current_path().string();
    fs::current_path(cwd);  // the demo writes its frames into its working folder
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    fs::current_path(cwd_before);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The demo program on the emulator's virtual clock, from start to exit: frames:0 with
// EPD_SIM_FRAMES=off, frames:1 with its three frames in epd-frames/ (the default). The time
// is the process's own CPU time, so the two compare what the frames cost.
void BM_DemoProgram(benchmark::State &state)
{
    const fs::path dir = scratch("epd-bench-demo");
    const std::vector<std::string> env = {"EPD_SIM_CLOCK=virtual",
                                          state.range(0) ? "EPD_SIM_FRAMES=epd-frames" : "EPD_SIM_FRAMES=off"};
    double total = 0;
    for (auto _ : state) {
        const double cpu = program_cpu_seconds({EPD_DEMO_PATH}, env, dir.string());
        if (cpu < 0) {
            state.SkipWithError("the demo did not run, or did not exit 0");
            break;
        }
        state.SetIterationTime(cpu);
        total += cpu;
    }
    state.counters["cpu_ms"] = benchmark::Counter(total * 1000, benchmark::Counter::kAvgIterations);
    fs::remove_all(dir);
}
BENCHMARK(BM_DemoProgram)->ArgName("frames")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The two runs of BM_DemoProgram in turn, so that both meet the same load on a shared
// machine: the time is the run with frames; ratio is the median CPU of runs with frames over
// the median without (at most 2 is the goal).
void BM_DemoProgramFramesCost(benchmark::State &state)
{
    const fs::path dir = scratch("epd-bench-demo-cost");
    const std::vector<std::string> off = {"EPD_SIM_CLOCK=virtual", "EPD_SIM_FRAMES=off"};
    const std::vector<std::string> on = {"EPD_SIM_CLOCK=virtual", "EPD_SIM_FRAMES=epd-frames"};
    std::vector<double> without, with;
    for (auto _ : state) {
        const double a = program_cpu_seconds({EPD_DEMO_PATH}, off, dir.string());
        const double b = program_cpu_seconds({EPD_DEMO_PATH}, on, dir.string());
        if (a < 0 || b < 0) {
            state.SkipWithError("the demo did not run, or did not exit 0");
            break;
        }
        state.SetIterationTime(b);
        without.push_back(a);
        with.push_back(b);
    }
    state.counters["without_ms"] = median(without) * 1000;
    state.counters["with_ms"] = median(with) * 1000;
    state.counters["ratio"] = median(without) > 0 ? median(with) / median(without) : 0;
    fs::remove_all(dir);
}
BENCHMARK(BM_DemoProgramFramesCost)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
