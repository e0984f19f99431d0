// All or nothing for the outputs of one run (image/files.h): when the last rename fails, the
// files renamed over before it are put back as they were and the new ones removed; when a
// temporary cannot be written, nothing is renamed at all. A rewritten file keeps its
// permissions. The failures are real ones of the file system: a directory put in the way,
// a folder remounted read-only, a filesystem with no space left (small tmpfs mounts in a
// mount namespace of a child process's own).
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files.h"
#include "support/process.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytes_of(const std::string &text) { return {text.begin(), text.end()}; }

mode_t mode_of(const fs::path &p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> names_in(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `body` in a child process with a mount namespace of its own in which `folder` is a
// tmpfs of 64 KiB, and returns what it said went wrong ("" for nothing). "skip: ..." when
// this machine does not let a process mount one.
std::string with_tmpfs(const fs::path &folder, const std::function<std::string()> &body)
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        std::string said;
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("epd-test", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
            said = std::string("skip: cannot mount a tmpfs in a mount namespace of its own (") +
                   std::strerror(errno) + ")";
        } else {
            said = body();
        }
        const ssize_t n = ::write(pipe_fds[1], said.data(), said.size());
        (void)n;
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string said;
    char block[512];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], block, sizeof block)) > 0) said.append(block, size_t(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? said : "the child died";
}

// The three outputs of a run: a file that exists (mode 0640), a new file beside it, and one
// in the folder `b`, renamed last.
struct Outputs {
    fs::path a, b;
    std::vector<epd_image::Output> outputs() const
    {
        return {{(a / "kept.bin").string(), bytes_of("new")},
                {(a / "made.bin").string(), bytes_of("new")},
                {(b / "red.bin").string(), bytes_of("new")}};
    }
};

Outputs fresh_run(const std::string &name)
{
    const fs::path dir = fs::path(scratch_dir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    std::ofstream(dir / "a" / "kept.bin") << "old";
    fs::permissions(dir / "a" / "kept.bin", fs::perms(0640));
    return {dir / "a", dir / "b"};
}

// What the first folder must hold after a failed run: the old file, as it was, alone.
std::string first_folder_untouched(const Outputs &run)
{
    std::string wrong;
    if (read_file((run.a / "kept.bin").string()) != "old") wrong += "kept.bin changed; ";
    if (mode_of(run.a / "kept.bin") != 0640) wrong += "kept.bin lost its mode; ";
    if (names_in(run.a) != std::vector<std::string>{"kept.bin"}) wrong += "a/ holds more than kept.bin; ";
    return wrong;
}

TEST(OutputRollback, AReplacedFileKeepsItsPermissions)
{
    const Outputs run = fresh_run("modes");
    std::string error;
    ASSERT_TRUE(epd_image::write_files(run.outputs(), error)) << error;
    EXPECT_EQ(read_file((run.a / "kept.bin").string()), "new");
    EXPECT_EQ(mode_of(run.a / "kept.bin"), 0640u);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode_of(run.a / "made.bin"), 0666u & ~mask);
    EXPECT_EQ(names_in(run.a), (std::vector<std::string>{"kept.bin", "made.bin"})) << "no backup or temporary left";
}

TEST(OutputRollback, ADirectoryInTheWayOfTheLastRenamePutsTheOthersBack)
{
    const Outputs run = fresh_run("directory");
    epd_image::WriteSteps steps;
    steps.before_rename = [&](size_t i) {
        if (i != 2) return;
        fs::create_directories(run.b / "red.bin");
        std::ofstream(run.b / "red.bin" / "inside") << "x";
    };
    std::string error;
    EXPECT_FALSE(epd_image::write_files(run.outputs(), error, &steps));
    EXPECT_EQ(error.rfind("cannot write " + (run.b / "red.bin").string() + ": ", 0), 0u) << error;
    EXPECT_EQ(first_folder_untouched(run), "");
    EXPECT_EQ(names_in(run.b), std::vector<std::string>{"red.bin"}) << "the temporary is gone";
}

TEST(OutputRollback, AFolderTurnedReadOnlyBeforeTheLastRenamePutsTheOthersBack)
{
    const Outputs run = fresh_run("read-only");
    const std::string said = with_tmpfs(run.b, [&] {
        epd_image::WriteSteps steps;
        steps.before_rename = [&](size_t i) {
            if (i == 2) ::mount("epd-test", run.b.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k");
        };
        std::string error;
        std::string wrong;
        if (epd_image::write_files(run.outputs(), error, &steps)) return std::string("the run succeeded");
        if (error.find("Read-only file system") == std::string::npos) wrong += "error: " + error + "; ";
        if (fs::exists(run.b / "red.bin")) wrong += "red.bin was made; ";
        return wrong + first_folder_untouched(run);
    });
    if (said.rfind("skip: ", 0) == 0) GTEST_SKIP() << said;
    EXPECT_EQ(said, "");
}

TEST(OutputRollback, AFullFilesystemChangesNoOutput)
{
    const Outputs run = fresh_run("full");
    const std::string said = with_tmpfs(run.b, [&] {
        {
            std::ofstream filler(run.b / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            for (int i = 0; i < 64 && filler; i++) filler << block;
        }
        std::string error;
        std::string wrong;
        if (epd_image::write_files(run.outputs(), error)) return std::string("the run succeeded");
        if (error.find("No space left on device") == std::string::npos) wrong += "error: " + error + "; ";
        if (names_in(run.b) != std::vector<std::string>{"filler"}) wrong += "b/ holds more than the filler; ";
        return wrong + first_folder_untouched(run);
    });
    if (said.rfind("skip: ", 0) == 0) GTEST_SKIP() << said;
    EXPECT_EQ(said, "");
}

}  // namespace
