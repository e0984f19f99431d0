// Writing outputs (image/files.h): regular files are replaced whole under a temporary name,
// anything else at the path (a FIFO, a socket, a link to one) is written where it is and
// never replaced, and a link to a regular file stays a link. Only FIFOs, sockets and links
// made in the test's own folder are used, never the machine's devices.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files.h"
#include "support/fifo_reader.h"
#include "support/process.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytes_of(const std::string &text) { return {text.begin(), text.end()}; }

fs::path fresh_dir(const std::string &name)
{
    const fs::path dir = fs::path(scratch_dir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Everything in `dir` and the folders below it, as relative names, "name -> target" for a
// link: a left-over temporary or a link turned into a file shows here.
std::vector<std::string> tree(const fs::path &dir)
{
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        std::string name = it->path().lexically_relative(dir).string();
        if (it->is_symlink()) name += " -> " + fs::read_symlink(it->path()).string();
        else if (it->is_fifo()) name += " (fifo)";
        else if (it->is_socket()) name += " (socket)";
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct LinkCase {
    const char *name;
    // Makes the output's path in `dir` and says where its content should land.
    std::function<fs::path(const fs::path &dir)> make;
    std::vector<std::string> tree_after;
};

// A link keeps being a link; the file at its end gets the content, made when the link
// dangles, as cp makes it.
TEST(OutputFiles, ALinkToARegularFileReplacesTheFileItNames)
{
    const std::vector<LinkCase> cases = {
        {"link to a file",
         [](const fs::path &d) {
             std::ofstream(d / "real.bin") << "old";
             fs::create_symlink("real.bin", d / "out.bin");
             return d / "real.bin";
         },
         {"other.bin", "out.bin -> real.bin", "real.bin"}},
        {"chain of links, the last one into another folder",
         [](const fs::path &d) {
             fs::create_directories(d / "sub");
             std::ofstream(d / "sub" / "real.bin") << "old";
             fs::create_symlink("real.bin", d / "sub" / "hop");
             fs::create_symlink("sub/hop", d / "out.bin");
             return d / "sub" / "real.bin";
         },
         {"other.bin", "out.bin -> sub/hop", "sub", "sub/hop -> real.bin", "sub/real.bin"}},
        {"absolute link",
         [](const fs::path &d) {
             fs::create_directories(d / "sub");
             std::ofstream(d / "sub" / "real.bin") << "old";
             fs::create_symlink(d / "sub" / "real.bin", d / "out.bin");
             return d / "sub" / "real.bin";
         },
         {"other.bin", "out.bin -> " + (fs::path(scratch_dir()) / "c" / "sub" / "real.bin").string(),
          "sub", "sub/real.bin"}},
        {"dangling link",
         [](const fs::path &d) {
             fs::create_directories(d / "sub");
             fs::create_symlink("sub/new.bin", d / "out.bin");
             return d / "sub" / "new.bin";
         },
         {"other.bin", "out.bin -> sub/new.bin", "sub", "sub/new.bin"}},
    };
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = fresh_dir("c");
        const fs::path lands = c.make(dir);
        std::string error;
        ASSERT_TRUE(epd_image::write_files({{(dir / "out.bin").string(), bytes_of("new content")},
                                            {(dir / "other.bin").string(), bytes_of("other")}},
                                           error))
            << error;
        EXPECT_EQ(read_file(lands.string()), "new content");
        EXPECT_EQ(read_file((dir / "other.bin").string()), "other");
        EXPECT_EQ(tree(dir), c.tree_after);
    }

    // A link that ends where nothing can be made fails without touching the link.
    const fs::path dir = fresh_dir("nowhere");
    fs::create_symlink("missing/new.bin", dir / "out.bin");
    std::string error;
    EXPECT_FALSE(epd_image::write_file((dir / "out.bin").string(), bytes_of("x"), error));
    EXPECT_EQ(error, "cannot write " + (dir / "out.bin").string() + ": No such file or directory");
    EXPECT_EQ(tree(dir), std::vector<std::string>{"out.bin -> missing/new.bin"});
}

// /dev/null was once replaced by a regular file: whatever is not a regular file is written
// in place, through a link too, and stays what it was.
TEST(OutputFiles, AFifoIsWrittenInPlaceAndStaysAFifo)
{
    const fs::path dir = fresh_dir("fifo");
    FifoReader fifo((dir / "pipe").string());
    fs::create_symlink("pipe", dir / "to-pipe");
    std::string error;
    ASSERT_TRUE(epd_image::write_files({{(dir / "pipe").string(), bytes_of("first")},
                                        {(dir / "to-pipe").string(), bytes_of("second")},
                                        {(dir / "file.bin").string(), bytes_of("regular")}},
                                       error))
        << error;
    EXPECT_EQ(fifo.take(), "firstsecond");
    EXPECT_EQ(tree(dir), (std::vector<std::string>{"file.bin", "pipe (fifo)", "to-pipe -> pipe"}));
    EXPECT_EQ(read_file((dir / "file.bin").string()), "regular");
}

TEST(OutputFiles, DashIsStandardOutput)
{
    const fs::path dir = fresh_dir("dash");
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    OutputCapture out(1);
    std::string error;
    const bool ok = epd_image::write_files({{"-", bytes_of("to standard output\n")},
                                            {"file.bin", bytes_of("regular")}},
                                           error);
    const std::string printed = out.take();
    fs::current_path(cwd);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(printed, "to standard output\n");
    EXPECT_EQ(tree(dir), std::vector<std::string>{"file.bin"}) << "no file named -";
}

// What cannot be written leaves every output as it was: temporaries are all written before
// anything is written in place, and in-place outputs before any rename.
TEST(OutputFiles, AFailureLeavesEveryOutputAsItWas)
{
    const fs::path dir = fresh_dir("fail");
    std::ofstream(dir / "kept.bin") << "old";
    fs::create_directories(dir / "folder");
    fs::create_symlink("folder", dir / "to-folder");
    {
        FifoReader fifo((dir / "pipe").string());
        for (const char *bad : {"folder", "to-folder", "missing/x.bin"}) {
            SCOPED_TRACE(bad);
            std::string error;
            EXPECT_FALSE(epd_image::write_files({{(dir / "kept.bin").string(), bytes_of("new")},
                                                 {(dir / "pipe").string(), bytes_of("new")},
                                                 {(dir / bad).string(), bytes_of("new")}},
                                                error));
            EXPECT_EQ(error.rfind("cannot write " + (dir / bad).string() + ": ", 0), 0u) << error;
        }
        EXPECT_EQ(fifo.take(), "") << "written in place before a failure";
    }
    EXPECT_EQ(read_file((dir / "kept.bin").string()), "old");

    // A socket cannot be opened: that output fails, the socket stays, nothing is renamed.
    const fs::path socket_path = dir / "sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket_path.string().size() >= sizeof address.sun_path) {
        GTEST_SKIP() << "the scratch folder's path is too long for a socket";
    }
    std::strcpy(address.sun_path, socket_path.c_str());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    std::string error;
    EXPECT_FALSE(epd_image::write_files({{(dir / "kept.bin").string(), bytes_of("new")},
                                         {socket_path.string(), bytes_of("new")}},
                                        error));
    ::close(listener);
    EXPECT_EQ(error, "cannot write " + socket_path.string() + ": No such device or address");
    EXPECT_EQ(read_file((dir / "kept.bin").string()), "old");
    EXPECT_EQ(tree(dir), (std::vector<std::string>{"folder", "kept.bin", "pipe (fifo)",
                                                   "sock (socket)", "to-folder -> folder"}));
}

}  // namespace
