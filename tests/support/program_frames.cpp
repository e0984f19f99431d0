/*
 * Points the emulator's pictures and trace into one folder, runs the program there, and loads both
 * once the process has ended. Pictures are flat row-major vectors, which the helpers below index,
 * remap and compare pixel by pixel. Predicted pictures are built from recorded ones, so
 * differences() can hold them against what another run showed.
 */
#include "program_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "support/scratch.h"

namespace fs = std::filesystem;
using epd_sim::Colour;

namespace {

// The view is landscape, so the panel's rows run along x and its columns along y.
constexpr int kWidth = epd_sim::kPanelRows;
constexpr int kHeight = epd_sim::kPanelColumns;

}  // namespace

ProgramRun run_program(const std::string &tag, const std::vector<std::string> &argv,
                       const std::vector<std::string> &env, const ProcessWatch &watch)
{
    ProgramRun run;
    std::string name = tag;
    for (char &c : name) {
        if (c == ' ' || c == ',' || c == '/') c = '-';
    }
    // Under the test's own scratch folder, removed when the test passed.
    const fs::path dir = fs::path(scratch_dir()) / name;
    fs::remove_all(dir);  // a tag run twice in one test reads only its own run
    fs::create_directories(dir);
    run.dir = dir.string();
    std::vector<std::string> all_env = {"EPD_SIM_FRAMES=" + (dir / "frames").string(),
                                        "EPD_SIM_SCALE=1", "EPD_SIM_CLOCK=virtual",
                                        "EPD_SIM_TRACE=" + (dir / "trace.txt").string()};
    all_env.insert(all_env.end(), env.begin(), env.end());
    run.process = run_process(argv, all_env, run.dir, 120, watch);
    run.trace = read_file((dir / "trace.txt").string());
    run.frames = read_frames((dir / "frames").string());
    return run;
}

std::vector<Picture> read_frames(const std::string &folder)
{
    std::vector<fs::path> files;
    if (fs::exists(folder)) {
        for (const auto &entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().rfind("frame-", 0) == 0 &&
                entry.path().extension() == ".png") {
                files.push_back(entry.path());
            }
        }
    }
    // Directory iteration has no set order; the zero-padded numbers make path order the order of
    // the redraws.
    std::sort(files.begin(), files.end());
    std::vector<Picture> frames;
    for (const fs::path &file : files) {
        Picture picture;
        // A file that cannot be decoded fails the test but still takes its slot, so later frames
        // keep their index.
        EXPECT_TRUE(epd_sim::read_png(file.string(), picture)) << file;
        frames.push_back(picture);
    }
    return frames;
}

// Nothing is range-checked: x must lie in 0..249 and y in 0..121. For (3, 2) the index is 2 * 250
// + 3 = 503.
Colour at(const Picture &p, int x, int y) { return p[size_t(y) * kWidth + size_t(x)]; }

Picture transformed(const Picture &p, const std::function<Colour(int, int)> &pixel)
{
    Picture out(p.size());
    for (int y = 0; y < kHeight; y++) {
        for (int x = 0; x < kWidth; x++) {
            out[size_t(y) * kWidth + size_t(x)] = pixel(x, y);
        }
    }
    return out;
}

bool all_white(const Picture &p)
{
    return !p.empty() &&
           std::all_of(p.begin(), p.end(), [](Colour c) { return c == Colour::White; });
}

std::string differences(const Picture &shown, const Picture &expected)
{
    static const char names[] = ".#r";
    if (shown.size() != expected.size()) {
        return "the picture has " + std::to_string(shown.size()) + " pixels, not " +
               std::to_string(expected.size());
    }
    std::ostringstream out;
    int count = 0;
    for (size_t i = 0; i < expected.size(); i++) {
        // The count rises only for a differing pixel and goes on past five, so the total is
        // complete though the list stops.
        if (shown[i] != expected[i] && count++ < 5) {
            out << "(" << i % kWidth << ", " << i / kWidth << ") shows '" << names[int(shown[i])]
                << "', expected '" << names[int(expected[i])] << "'; ";
        }
    }
    if (count > 0) {
        out << count << " pixels differ";
    }
    return out.str();
}

Picture offset_by_sources(const Picture &p)
{
    // Row 8 shows row 0 and row 121 shows row 113; the last 8 rows of `p` drop out.
    return transformed(p, [&](int x, int y) { return y < 8 ? Colour::White : at(p, x, y - 8); });
}

Picture after_partial_diff(const std::vector<Picture> &frames, size_t base, size_t frame)
{
    Picture glass = frames[base];
    for (size_t f = base + 1; f <= frame; f++) {
        for (size_t i = 0; i < glass.size(); i++) {
            // The comparison is with the base, not the previous frame: a pixel white in the base,
            // black in the next frame and then white again stays black on the glass.
            if (frames[f][i] != frames[base][i]) glass[i] = frames[f][i];
        }
    }
    return glass;
}
