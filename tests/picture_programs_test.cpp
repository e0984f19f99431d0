// The programs that take pictures, run as a user runs them: the same option conventions in
// every program, one clear line for a file that cannot be used, standard input, outputs that
// appear whole or not at all, and show_picture converting a photo on the way.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "epd_sim.h"
#include "planes.h"
#include "support/fifo_reader.h"
#include "support/process.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = std::string(EPD_SOURCE_DIR) + "/tests/fixtures/";

fs::path fresh_dir(const std::string &name)
{
    // Under the test's own scratch folder, removed when the test passed.
    const fs::path dir = fs::path(scratch_dir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::vector<std::string> files_in(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Program {
    const char *name;
    const char *path;
};

const Program kPrograms[] = {
    {"img2epd", IMG2EPD_PATH},
    {"png2epd", PNG2EPD_PATH},
    {"show_picture", SHOW_PICTURE_PATH},
    {"epd_demo", EPD_DEMO_PATH},
    {"epd_clock", EPD_CLOCK_PATH},
};

TEST(ProgramConventions, HelpGoesToStandardOutputAndUsageErrorsExitTwo)
{
    for (const Program &p : kPrograms) {
        SCOPED_TRACE(p.name);
        const fs::path frames = fresh_dir(std::string("options-") + p.name);
        const std::vector<std::string> env = {"EPD_SIM_FRAMES=" + frames.string()};
        const ProcessResult help = run_process({p.path, "--help"}, env, "", 60);
        EXPECT_EQ(help.exit_status, 0);
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + p.name, 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{p.path, "--bogus"}, {p.path, "--help=yes"}}) {
            const ProcessResult bad = run_process(args, env, "", 60);
            EXPECT_EQ(bad.exit_status, 2) << args[1];
            EXPECT_EQ(bad.out, "") << args[1];
            const std::vector<std::string> err = lines_of(bad.err);
            ASSERT_EQ(err.size(), 1u) << bad.err;
            EXPECT_EQ(err[0].rfind(std::string(p.name) + ": ", 0), 0u) << err[0];
            EXPECT_NE(err[0].find("--help"), std::string::npos) << err[0];
        }
        EXPECT_TRUE(files_in(frames).empty()) << "the panel was touched";
    }
}

// A file that cannot be used: one line naming it and what is wrong, exit 1, nothing written
// and the panel not touched, by the converter and by show_picture alike.
void expect_refused(const std::string &path, const std::string &says,
                    const std::vector<std::string> &as_user = {})
{
    const fs::path out = fresh_dir("refused-out");
    for (const Program &p : {kPrograms[0], kPrograms[2]}) {
        SCOPED_TRACE(std::string(p.name) + ", " + path);
        std::vector<std::string> argv = as_user;
        argv.push_back(p.path);
        if (std::string(p.name) == "img2epd") {
            argv.insert(argv.end(), {"--planes", (out / "bw.bin").string(), (out / "red.bin").string()});
        }
        argv.push_back(path);
        const ProcessResult r = run_process(argv, {"EPD_SIM_FRAMES=" + out.string()}, "", 60);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.out, "");
        const std::vector<std::string> err = lines_of(r.err);
        ASSERT_EQ(err.size(), 1u) << r.err;
        EXPECT_EQ(err[0].rfind(std::string(p.name) + ": " + path + ": ", 0), 0u) << err[0];
        EXPECT_NE(err[0].find(says), std::string::npos) << err[0];
        EXPECT_TRUE(files_in(out).empty());
    }
}

TEST(ProgramConventions, UnusableFilesGetOneClearLine)
{
    const fs::path dir = fresh_dir("unusable");
    const std::vector<uint8_t> jpeg = read_bytes(kFixtures + "photos/rocket.jpg");
    std::ofstream(dir / "cut.jpg", std::ios::binary)
        .write(reinterpret_cast<const char *>(jpeg.data()), std::streamsize(jpeg.size() / 2));
    expect_refused(dir.string(), "is a directory");
    expect_refused((dir / "no-such.png").string(), "No such file");
    expect_refused((dir / "cut.jpg").string(), "truncated JPEG");

    // Plane files that are a directory: show_picture once aborted here.
    const ProcessResult r = run_process({SHOW_PICTURE_PATH, dir.string(), dir.string()},
                                        {"EPD_SIM_FRAMES=" + (dir / "frames").string()}, "", 60);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "show_picture: " + dir.string() + ": is a directory, not a file\n");
    EXPECT_FALSE(fs::exists(dir / "frames"));
}

TEST(ProgramConventions, UnreadableFileGetsOneClearLine)
{
    // Root reads any file: as root the programs run as nobody.
    std::vector<std::string> as_user;
    if (::geteuid() == 0) {
        if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "root reads any file, and setpriv is missing";
        as_user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    const fs::path dir = fresh_dir("unreadable");
    const fs::path locked = dir / "locked.png";
    fs::copy_file(kFixtures + "three_colours.png", locked);
    fs::permissions(locked, fs::perms::none);
    expect_refused(locked.string(), "Permission denied", as_user);
}

TEST(ProgramInput, StandardInputGivesWhatTheFileGives)
{
    const fs::path dir = fresh_dir("stdin");
    for (const char *picture : {"three_colours.png", "photos/coffee.jpg"}) {
        SCOPED_TRACE(picture);
        const std::string file = kFixtures + picture;
        ASSERT_EQ(run_process({IMG2EPD_PATH, "--planes", (dir / "f-bw").string(), (dir / "f-red").string(), file})
                      .exit_status,
                  0);
        ASSERT_EQ(read_bytes(dir / "f-bw").size(), 4000u) << "two files never written would compare equal";
        const ProcessResult r = run_process_reading(
            file, {IMG2EPD_PATH, "--planes", (dir / "s-bw").string(), (dir / "s-red").string(), "-"});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(read_bytes(dir / "s-bw"), read_bytes(dir / "f-bw"));
        EXPECT_EQ(read_bytes(dir / "s-red"), read_bytes(dir / "f-red"));
    }
    const ProcessResult empty = run_process_reading("/dev/null", {IMG2EPD_PATH, "-"});
    EXPECT_EQ(empty.exit_status, 1);
    EXPECT_EQ(empty.err, "img2epd: standard input: not a PNG: the data is empty\n");
}

// Outputs are renamed into place once all are complete: when one cannot be written the
// others do not appear either, an existing file keeps its content, and no temporary is left.
TEST(ProgramOutput, AFailedRunLeavesNoPartialFiles)
{
    const fs::path dir = fresh_dir("outputs");
    const fs::path bw = dir / "bw.bin";
    std::ofstream(bw) << "old";
    const ProcessResult r = run_process({IMG2EPD_PATH, "--planes", bw.string(),
                                         (dir / "missing" / "red.bin").string(), "--preview",
                                         (dir / "preview.png").string(), kFixtures + "three_colours.png"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("missing/red.bin"), std::string::npos) << r.err;
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"bw.bin"}));
    EXPECT_EQ(read_bytes(bw), (std::vector<uint8_t>{'o', 'l', 'd'}));

    const ProcessResult ok = run_process({IMG2EPD_PATH, "--planes", bw.string(), (dir / "red.bin").string(),
                                          "--preview", (dir / "preview.png").string(),
                                          kFixtures + "three_colours.png"});
    ASSERT_EQ(ok.exit_status, 0) << ok.err;
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"bw.bin", "preview.png", "red.bin"}));
    EXPECT_EQ(read_bytes(bw).size(), 4000u);
}

// Only regular files are replaced under a temporary name: a FIFO gets its plane where it is
// and stays a FIFO (as /dev/null must stay a device), a link keeps pointing at the file that
// now holds the other plane, and - is standard output.
TEST(ProgramOutput, OutputsThatAreNotRegularFilesAreWrittenInPlace)
{
    const fs::path dir = fresh_dir("in-place");
    const std::string picture = kFixtures + "three_colours.png";
    ASSERT_EQ(run_process({IMG2EPD_PATH, "--planes", (dir / "bw").string(), (dir / "red").string(),
                           "--preview", (dir / "preview.png").string(), picture})
                  .exit_status,
              0);
    const ProcessResult source = run_process({IMG2EPD_PATH, picture});
    ASSERT_EQ(source.exit_status, 0) << source.err;

    const fs::path out = fresh_dir("in-place-out");
    {
        FifoReader fifo((out / "bw.pipe").string());
        std::ofstream(out / "red-real.bin") << "old";
        fs::create_symlink("red-real.bin", out / "red.bin");
        const ProcessResult r = run_process({IMG2EPD_PATH, "--planes", (out / "bw.pipe").string(),
                                             (out / "red.bin").string(), picture});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        EXPECT_TRUE(fifo.take() == read_file((dir / "bw").string())) << "the pipe got other bytes";
    }
    EXPECT_TRUE(fs::is_fifo(out / "bw.pipe"));
    EXPECT_EQ(fs::read_symlink(out / "red.bin"), "red-real.bin");
    EXPECT_TRUE(read_bytes(out / "red-real.bin") == read_bytes(dir / "red")) << "the link's file got other bytes";
    EXPECT_EQ(files_in(out), (std::vector<std::string>{"bw.pipe", "red-real.bin", "red.bin"}));

    struct DashCase {
        std::vector<std::string> args;
        std::string printed;
    };
    const fs::path cwd = fresh_dir("in-place-cwd");
    for (const DashCase &c : std::vector<DashCase>{
             {{"-o", "-"}, source.out},
             {{"--planes", "-", "red.bin"}, read_file((dir / "bw").string())},
             {{"-o", "picture.c", "--preview", "-"}, read_file((dir / "preview.png").string())},
         }) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> argv = {IMG2EPD_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(picture);
        const ProcessResult r = run_process(argv, {}, cwd.string(), 60);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        EXPECT_TRUE(r.out == c.printed) << "standard output differs";
        EXPECT_FALSE(fs::exists(cwd / "-")) << "a file named -";
    }

    // Standard output takes one output, and without -o or --planes the source is that one.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"--preview", "-"}, {"--planes", "-", "-"}, {"-o", "-", "--preview", "-"}}) {
        std::vector<std::string> argv = {IMG2EPD_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(picture);
        const ProcessResult r = run_process(argv, {}, cwd.string(), 60);
        EXPECT_EQ(r.exit_status, 2) << args[0];
        EXPECT_EQ(r.err, "img2epd: only one output can go to standard output (-) (see img2epd --help)\n");
        EXPECT_TRUE(r.out.empty()) << "something was written";
    }
}

// show_picture PHOTO shows what the converter makes of it, with the same options.
TEST(ShowPictureFile, ShowsThePhotoAsTheConverterConvertsIt)
{
    const fs::path dir = fresh_dir("show-photo");
    const std::string photo = kFixtures + "photos/astronaut.jpg";
    const ProcessResult c = run_process({IMG2EPD_PATH, "--crop", "--rotate", "90", "--planes",
                                         (dir / "bw").string(), (dir / "red").string(), photo});
    ASSERT_EQ(c.exit_status, 0) << c.err;
    const ProcessResult r = run_process({SHOW_PICTURE_PATH, "--crop", "--rotate", "90", photo},
                                        {"EPD_SIM_FRAMES=" + (dir / "frames").string()}, "", 60);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    std::vector<epd_sim::Colour> shown;
    ASSERT_TRUE(epd_sim::read_png((dir / "frames" / "latest.png").string(), shown));
    const std::vector<uint8_t> bw = read_bytes(dir / "bw"), red = read_bytes(dir / "red");
    ASSERT_EQ(bw.size(), 4000u);
    const epd_image::Picture want = epd_image::unpack(bw.data(), red.data());
    int wrong = 0, red_pixels = 0, black_pixels = 0;
    for (int y = 0; y < 122; y++) {
        for (int x = 0; x < 250; x++) {
            const epd_sim::Colour s = shown[size_t(y) * 250 + x];
            wrong += int(s) != int(want.at(x, y));  // both list white, black, red
            red_pixels += s == epd_sim::Colour::Red;
            black_pixels += s == epd_sim::Colour::Black;
        }
    }
    EXPECT_EQ(wrong, 0);
    // A photo, dithered: all three colours, red where the flag's stripes are.
    EXPECT_GT(red_pixels, 100);
    EXPECT_GT(black_pixels, 1000);
}

}  // namespace

namespace {

// show_picture on the emulator's real clock with life-like timing, `signal` sent once the
// trace shows its full refresh under way (busy stays high for 15 s from then).
struct StoppedShow {
    ProcessResult process;
    std::string trace;
    double sent_at = -1;
};

StoppedShow show_picture_stopped_by(int signal)
{
    StoppedShow run;
    const fs::path dir = fs::path(scratch_dir()) / ("stopped-" + std::to_string(signal));
    fs::create_directories(dir);
    const std::string trace = (dir / "trace.txt").string();
    double *sent_at = &run.sent_at;
    run.process = run_process({SHOW_PICTURE_PATH},
                              {"EPD_SIM_CLOCK=real", "EPD_SIM_TIMING=lifelike", "EPD_SIM_FRAMES=off",
                               "EPD_SIM_TRACE=" + trace},
                              dir.string(), 60, [=](pid_t pid, const ProcessResult &so_far) {
                                  if (*sent_at < 0 && read_file(trace).find("# redraw 1:") != std::string::npos) {
                                      *sent_at = so_far.seconds;
                                      kill(pid, signal);
                                  }
                              });
    run.trace = read_file(trace);
    return run;
}

}  // namespace

// A stop during the refresh (Ctrl-C, a service stopped) gets a second, then a reset pulse
// ends the refresh and the panel goes to deep sleep: show_picture ends asleep and released,
// saying so, with exit status 1 since the picture was not shown.
TEST(ShowPictureStop, ASignalDuringTheRefreshEndsWithThePanelAsleep)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const StoppedShow run = show_picture_stopped_by(signal);
        ASSERT_FALSE(run.process.timed_out);
        ASSERT_GE(run.sent_at, 0);
        EXPECT_EQ(run.process.exit_status, 1) << run.process.err;
        EXPECT_LT(run.process.seconds - run.sent_at, 4.0) << "a second of grace, room for a loaded machine";
        EXPECT_EQ(run.process.err,
                  "show_picture: stopped before the picture was shown; the panel is asleep and released\n");
        EXPECT_EQ(wire_after_last_busy_read(run.trace), (std::vector<std::string>{"rst 0", "rst 1", "C10", "D01"}));
        expect_hardware_released(run.trace);
    }
}
