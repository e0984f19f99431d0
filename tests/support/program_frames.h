// Runs a program of the build on the emulator with its pictures in a folder of its own, and
// compares the pictures it showed: with each other, and with what a variant of the
// emulator's reading predicts from the default reading's pictures.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "epd_sim.h"
#include "support/process.h"

using Picture = std::vector<epd_sim::Colour>;  // the 250 x 122 landscape view, row by row

struct ProgramRun {
    ProcessResult process;
    std::string trace;            // EPD_SIM_TRACE of the run
    std::vector<Picture> frames;  // one a redraw, in order
    std::string dir;              // the run's folder, the program's working directory
};

// Runs `argv` at scale 1 on the virtual clock with `env` added (last, so it may override
// those), in a fresh folder that `tag` names; `watch` as for run_process.
ProgramRun run_program(const std::string &tag, const std::vector<std::string> &argv,
                       const std::vector<std::string> &env = {},
                       const ProcessWatch &watch = nullptr);

// The frame-NNNN.png pictures of a folder, in order.
std::vector<Picture> read_frames(const std::string &folder);

epd_sim::Colour at(const Picture &p, int x, int y);
Picture transformed(const Picture &p, const std::function<epd_sim::Colour(int x, int y)> &pixel);
bool all_white(const Picture &p);

// Up to five differing pixels and how many differ, or "" when the pictures agree.
std::string differences(const Picture &shown, const Picture &expected);

// source-offset, for a picture sent after a set-up that leaves the sources at S0: the
// picture 8 rows lower, its top 8 rows white (RAM that holds white there).
Picture offset_by_sources(const Picture &p);

// partial-diff: the glass after partial refresh `frame`, when every partial refresh since
// the base picture `base` drives only the pixels whose new value differs from it.
Picture after_partial_diff(const std::vector<Picture> &frames, size_t base, size_t frame);
