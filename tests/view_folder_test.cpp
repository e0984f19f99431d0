// What epd_view knows of a picture folder, without a server or a browser: the newest
// frames kept whatever the folder holds, the events a page follows (and the whole state
// for one that fell behind), a new run, and frames that count only once whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folder_watch.h"
#include "frame_index.h"
#include "support/heap.h"
#include "support/process.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

using epd_view::FrameIndex;
using epd_view::FrameRecord;

FrameRecord frame(uint32_t number, const std::string &facts = "")
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04u.png", number);
    return {number, name, facts, "v" + std::to_string(number)};
}

// The event names in a stream of server-sent events, in order.
std::vector<std::string> event_names(const std::string &stream)
{
    std::vector<std::string> names;
    for (const std::string &line : lines_of(stream)) {
        if (line.rfind("event: ", 0) == 0) names.push_back(line.substr(7));
    }
    return names;
}

TEST(ViewFolder, APageGetsTheStateThenEachChange)
{
    FrameIndex index(3);
    index.replace({frame(1)}, true);
    uint64_t seen = 0;
    const std::string state = index.state_event(seen);
    EXPECT_EQ(state, "event: state\ndata: {\"folder_exists\":true,\"runs\":1,\"capacity\":3,\"frames\":["
                     "{\"frame\":\"frame-0001.png\",\"number\":1,\"facts\":\"\",\"version\":\"v1\"}]}\n\n");
    EXPECT_EQ(index.events_after(seen, 0), "") << "nothing new";

    index.add(frame(2, "{\"refresh\":\"full refresh\"}"));
    index.add(frame(2, "{\"refresh\":\"full refresh\"}"));  // the same again: no event
    index.remove(1);
    index.remove(7);  // not kept: no event
    EXPECT_EQ(index.events_after(seen, 0),
              "event: frame\ndata: {\"frame\":\"frame-0002.png\",\"number\":2,"
              "\"facts\":\"{\\\"refresh\\\":\\\"full refresh\\\"}\",\"version\":\"v2\"}\n\n"
              "event: gone\ndata: {\"frame\":\"frame-0001.png\"}\n\n");
}

TEST(ViewFolder, OnlyTheNewestAreKeptAndAPageFarBehindGetsTheStateAgain)
{
    FrameIndex index(3);
    index.replace({}, true);
    uint64_t seen = 0;
    index.state_event(seen);
    for (uint32_t n = 1; n <= 2000; n++) index.add(frame(n));
    const std::string behind = index.events_after(seen, 0);
    EXPECT_EQ(event_names(behind), std::vector<std::string>{"state"});
    EXPECT_NE(behind.find("\"frames\":[{\"frame\":\"frame-1998.png\""), std::string::npos) << behind;
    EXPECT_EQ(behind.find("frame-1997.png"), std::string::npos);
    EXPECT_TRUE(index.known("frame-2000.png"));
    EXPECT_FALSE(index.known("frame-1997.png"));
}

TEST(ViewFolder, FrameOneAfterLaterOnesBeginsANewRun)
{
    FrameIndex index(5);
    index.replace({frame(7), frame(8)}, true);
    uint64_t seen = 0;
    index.state_event(seen);
    index.add(frame(1));
    const std::string events = index.events_after(seen, 0);
    EXPECT_EQ(event_names(events), std::vector<std::string>{"state"});
    EXPECT_NE(events.find("\"frames\":[{\"frame\":\"frame-0001.png\""), std::string::npos);
    EXPECT_FALSE(index.known("frame-0008.png"));
}

TEST(ViewFolder, AStopEndsAWaitingPage)
{
    FrameIndex index(5);
    uint64_t seen = 0;
    index.state_event(seen);
    index.stop();
    EXPECT_EQ(index.events_after(seen, 60000), "") << "waited out the minute";
    EXPECT_TRUE(index.stopped());
}

// A picture counts once it is whole, and the watcher's scan of a folder keeps the newest
// frames by number, each with the line beside it.
TEST(ViewFolder, AScanKeepsTheNewestWholeFramesWithTheirLines)
{
    const fs::path dir = fs::path(scratch_dir()) / "frames";
    fs::create_directories(dir);
    const std::string png = read_file(EPD_SOURCE_DIR "/tests/golden/demo-picture.png");
    ASSERT_FALSE(png.empty());
    for (int n : {3, 9, 10, 11, 12}) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", n);
        std::ofstream(dir / name, std::ios::binary) << (n == 12 ? png.substr(0, png.size() - 5) : png);
    }
    std::ofstream(dir / "frame-0011.json") << "{\"refresh\":\"fast refresh\"}\nignored\n";
    std::ofstream(dir / "frame-notes.png") << png;
    std::ofstream(dir / "latest.png") << png;

    EXPECT_TRUE(epd_view::png_is_complete((dir / "frame-0011.png").string()));
    EXPECT_FALSE(epd_view::png_is_complete((dir / "frame-0012.png").string())) << "cut short";
    uint32_t number = 0;
    EXPECT_TRUE(epd_view::frame_number("frame-100000.png", ".png", number));
    EXPECT_EQ(number, 100000u);
    for (const char *name : {"frame-123.png", "frame-0012.png.part1234", "frame-00a2.png", "frame-99999999999.png"}) {
        EXPECT_FALSE(epd_view::frame_number(name, ".png", number)) << name;
    }

    FrameIndex index(3);
    epd_view::FolderWatch watch(dir.string(), index);
    watch.start();
    uint64_t seen = 0;
    // The scan may be done before the state is asked for: then the state holds the frames,
    // and no event comes after it.
    std::string state = index.state_event(seen);
    for (int i = 0; i < 100 && state.find("frame-0011") == std::string::npos; i++) state = index.events_after(seen, 100);
    watch.stop();
    // The newest three by number are 10, 11 and 12; 12 is not whole yet, and 9 is older.
    const std::string frames = state.substr(state.find("\"frames\":"));
    EXPECT_NE(frames.find("frame-0010.png"), std::string::npos) << frames;
    EXPECT_NE(frames.find("\"frame\":\"frame-0011.png\",\"number\":11,\"facts\":\"{\\\"refresh\\\":\\\"fast refresh\\\"}\""),
              std::string::npos)
        << frames;
    EXPECT_EQ(frames.find("frame-0012.png"), std::string::npos) << frames;
    EXPECT_EQ(frames.find("frame-0009.png"), std::string::npos) << frames;
    EXPECT_EQ(frames.find("notes"), std::string::npos);
    EXPECT_EQ(frames.find("latest"), std::string::npos);
}

// What the index keeps of a frame is its name and its line, a few hundred bytes: a few
// hundred frames kept cost the page's server a few hundred KB, not a read buffer each.
TEST(ViewFolder, AKeptFrameCostsAboutItsLine)
{
    const fs::path dir = fs::path(scratch_dir()) / "frames";
    fs::create_directories(dir);
    const std::string png = read_file(EPD_SOURCE_DIR "/tests/golden/demo-picture.png");
    ASSERT_FALSE(png.empty());
    constexpr int kFrames = 300;
    for (int n = 1; n <= kFrames; n++) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d", n);
        std::ofstream(dir / (std::string(name) + ".png"), std::ios::binary) << png;
        std::ofstream(dir / (std::string(name) + ".json")) << "{\"refresh\":\"partial refresh\",\"findings\":[]}\n";
    }
    const size_t before = heap_in_use();
    FrameIndex index(kFrames);
    {
        epd_view::FolderWatch watch(dir.string(), index);
        watch.start();
        uint64_t seen = 0;
        std::string state = index.state_event(seen);
        for (int i = 0; i < 100 && state.find("frame-0300") == std::string::npos; i++) state = index.events_after(seen, 100);
        ASSERT_NE(state.find("frame-0300"), std::string::npos);
        watch.stop();
    }
    const size_t held = heap_in_use() - before;
    EXPECT_LT(held, size_t(kFrames) * 2048) << held / kFrames << " bytes a frame";
}

}  // namespace
