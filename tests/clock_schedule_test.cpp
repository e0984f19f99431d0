// The clock's timetable over long stretches of simulated time: a fake wall clock that
// moves only when the clock sleeps or a refresh takes time, and jumps when told to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "clock_schedule.h"

namespace {

// Local midnight of some day, in seconds since the epoch.
constexpr double kMidnight = 20000.0 * 86400;
constexpr double kDay = 86400;

struct Jump {
    double at;  // seconds after the start, in elapsed time
    double by;  // the wall clock is set this far (negative: back)
};

struct Costs {
    double partial = 0.05;  // seconds a partial refresh takes
    double full = 0.5;
};

struct Update {
    double start, end;  // wall time the refresh began and ended
    double elapsed;     // elapsed time it began at
    ClockStep step;
};

// The clock's decisions from `start` (wall time) for `seconds` of elapsed time.
std::vector<Update> simulate(const ClockSchedule &schedule, double start, double seconds,
                             const Costs &costs = {}, std::vector<Jump> jumps = {})
{
    std::vector<Update> updates;
    ClockShown shown = {};
    double elapsed = 0, offset = start;
    auto wall = [&] { return elapsed + offset; };
    auto pass = [&](double duration) {
        elapsed += duration;
        for (auto &jump : jumps) {
            if (jump.by != 0 && elapsed >= jump.at) {
                offset += jump.by;
                jump.by = 0;
            }
        }
    };
    while (elapsed < seconds) {
        const ClockStep step = clock_next_step(&schedule, &shown, wall());
        if (step.action == kClockWait) {
            EXPECT_GE(step.sleep_ms, 1u);
            EXPECT_LE(step.sleep_ms, kClockMaxSleepMs);
            pass(step.sleep_ms / 1000.0);
            continue;
        }
        const double began = wall(), began_elapsed = elapsed;
        pass(step.action == kClockFull ? costs.full : costs.partial);
        updates.push_back({began, wall(), began_elapsed, step});
        clock_step_done(&shown, &step);
    }
    return updates;
}

std::string text_at(bool minutes, double wall)
{
    const long of_day = long(std::fmod(std::floor(wall), kDay));
    char text[32];
    if (minutes) {
        std::snprintf(text, sizeof text, "%02ld:%02ld", of_day / 3600, of_day / 60 % 60);
    } else {
        std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", of_day / 3600, of_day / 60 % 60,
                      of_day % 60);
    }
    return text;
}

// What every run must keep to: each refresh shows the time it is when it starts, never the
// same text twice in a row, and rewrites exactly the span of characters that changed.
void expect_sound(const std::vector<Update> &updates, bool minutes)
{
    for (size_t i = 0; i < updates.size(); i++) {
        const Update &u = updates[i];
        ASSERT_EQ(u.step.text, text_at(minutes, u.start)) << "update " << i;
        if (i == 0) {
            ASSERT_EQ(u.step.action, kClockFull);
            continue;
        }
        const std::string before = updates[i - 1].step.text, now = u.step.text;
        ASSERT_NE(before, now) << "update " << i;
        if (u.step.action == kClockPartial) {
            int lo = -1, hi = -1;
            for (int c = 0; c < int(now.size()); c++) {
                if (before[c] != now[c]) {
                    lo = lo < 0 ? c : lo;
                    hi = c;
                }
            }
            ASSERT_EQ(u.step.first_cell, lo) << before << " -> " << now;
            ASSERT_EQ(u.step.last_cell, hi) << before << " -> " << now;
        }
    }
}

TEST(ClockSchedule, ADayOfSecondsShowsEachSecondOnceJustAfterItsBoundary)
{
    const ClockSchedule schedule = {false, 180};
    const auto updates = simulate(schedule, kMidnight, kDay + 0.5);
    expect_sound(updates, false);
    ASSERT_EQ(updates.size(), size_t(kDay) + 1);
    int fulls = 0;
    for (size_t i = 0; i < updates.size(); i++) {
        const double boundary = kMidnight + double(i);
        ASSERT_GE(updates[i].start, boundary) << i;
        ASSERT_LT(updates[i].start, boundary + 0.002) << i << " starts late";
        // The first update, then one after every 180 partial refreshes.
        ASSERT_EQ(updates[i].step.action == kClockFull, i % 181 == 0) << i;
        fulls += updates[i].step.action == kClockFull;
    }
    EXPECT_EQ(updates.front().step.text, std::string("00:00:00"));
    EXPECT_EQ(updates[86399].step.text, std::string("23:59:59"));
    EXPECT_EQ(updates.back().step.text, std::string("00:00:00"));
    EXPECT_EQ(fulls, 478);
}

TEST(ClockSchedule, RefreshesSlowerThanASecondShowTheTimeItIsNextAndNeverFallBehind)
{
    struct Case {
        const char *name;
        Costs costs;
    };
    const Case cases[] = {
        {"partial 0.6 s: still every second", {0.6, 15}},
        {"partial 1.6 s", {1.6, 15}},
        {"partial 2.5 s", {2.5, 15}},
        {"exactly a second", {1.0, 15}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto updates = simulate({false, 60}, kMidnight - 1800.3, 3600, c.costs);
        expect_sound(updates, false);
        for (size_t i = 1; i < updates.size(); i++) {
            const Update &before = updates[i - 1], &now = updates[i];
            if (std::floor(before.end) != std::floor(before.start)) {
                // The second changed during the refresh: the next one starts at once.
                ASSERT_DOUBLE_EQ(now.start, before.end) << i;
            } else {
                ASSERT_LT(now.start - std::floor(before.end), 1.002) << i;
            }
        }
        if (c.costs.partial < 1) {
            // A refresh that fits in a second misses no second.
            for (size_t i = 1; i < updates.size(); i++) {
                if (updates[i - 1].step.action == kClockPartial) {
                    ASSERT_EQ(std::floor(updates[i].start), std::floor(updates[i - 1].start) + 1) << i;
                }
            }
        }
    }
}

TEST(ClockSchedule, AfterTheWallClockJumpsTheNewTimeShowsAtOnce)
{
    struct Case {
        const char *name;
        bool minutes;
        Jump jump;
        const char *first_after;  // the first time shown after the jump
        double within;            // seconds after the jump it is shown
    };
    // From 23:59:00.0; 100.25 s later (at 00:00:40.25, in a sleep) the clock is set. The
    // sleeps end on whole seconds of the old time, and none is longer than a second.
    const Case cases[] = {
        {"an hour forward", false, {100.25, 3600}, "01:00:41", 0.75},
        {"30 s back", false, {100.25, -30}, "00:00:11", 0.75},
        {"back across midnight", false, {100.25, -100}, "23:59:01", 0.75},
        // Set back into the second on the panel: nothing to change until the next one.
        {"half a second back", false, {100.25, -0.5}, "00:00:41", 1.25},
        // With minutes the one-second sleeps run from the end of the last refresh (0.05 s).
        {"minutes: an hour forward", true, {100.25, 3600}, "01:00", 0.80},
        {"minutes: 2 min back", true, {100.25, -120}, "23:58", 0.80},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto updates = simulate({c.minutes, 0}, kMidnight - 60, 400, Costs{}, {c.jump});
        expect_sound(updates, c.minutes);
        size_t i = 0;
        while (i < updates.size() && updates[i].elapsed < c.jump.at) {
            i++;
        }
        ASSERT_LT(i, updates.size());
        EXPECT_EQ(updates[i].step.text, std::string(c.first_after));
        EXPECT_NEAR(updates[i].elapsed - c.jump.at, c.within, 0.002);
        // From there on it goes on from the new time: the seconds (or minutes) follow.
        ASSERT_LT(i + 2, updates.size());
        EXPECT_NEAR(updates[i + 2].start - updates[i + 1].start, c.minutes ? 60 : 1, 0.002);
    }
}

TEST(ClockSchedule, MidnightAndCarriesRewriteOneSpanInOneRefresh)
{
    struct Case {
        bool minutes;
        double at;  // seconds after the wall clock's midnight
        int first, last;
    };
    const Case cases[] = {
        {false, -1, 0, 7},  // 23:59:59 -> 00:00:00: every cell, colons between
        {false, 12 * 3600 + 34 * 60 + 56, 7, 7},
        {false, 9 * 3600 + 59 * 60 + 59, 0, 7},   // 09:59:59 -> 10:00:00
        {false, 12 * 3600 + 34 * 60 + 59, 4, 7},  // 12:34:59 -> 12:35:00
        {true, -60, 0, 4},                        // 23:59 -> 00:00
        {true, 12 * 3600 + 9 * 60, 3, 4},         // 12:09 -> 12:10
        {true, 12 * 3600 + 34 * 60, 4, 4},
    };
    for (const auto &c : cases) {
        const ClockSchedule schedule = {c.minutes, 0};
        ClockShown shown = {};
        ClockStep step = clock_next_step(&schedule, &shown, kMidnight + c.at + 0.1);
        ASSERT_EQ(step.action, kClockFull);
        clock_step_done(&shown, &step);
        step = clock_next_step(&schedule, &shown, kMidnight + c.at + (c.minutes ? 60 : 1));
        SCOPED_TRACE(std::string(shown.text) + " -> " + step.text);
        ASSERT_EQ(step.action, kClockPartial);
        EXPECT_EQ(step.first_cell, c.first);
        EXPECT_EQ(step.last_cell, c.last);
    }
}

TEST(ClockSchedule, ADayOfMinutesUpdatesOnEachMinuteAndFullyEachHour)
{
    const auto updates = simulate({true, 60}, kMidnight + 0.4, kDay + 1);
    expect_sound(updates, true);
    ASSERT_EQ(updates.size(), 1441u);
    for (size_t i = 1; i < updates.size(); i++) {
        const double boundary = kMidnight + 60.0 * double(i);
        ASSERT_GE(updates[i].start, boundary) << i;
        ASSERT_LT(updates[i].start, boundary + 0.002) << i;
        ASSERT_EQ(updates[i].step.action == kClockFull, i % 61 == 0) << i;
    }
    EXPECT_EQ(updates.front().step.text, std::string("00:00"));
    EXPECT_EQ(updates.back().step.text, std::string("00:00"));
}

TEST(ClockSchedule, FullEveryCountsPartialRefreshes)
{
    struct Case {
        uint32_t full_every;
        const char *pattern;  // F full, P partial, for the first twelve updates
    };
    const Case cases[] = {
        {0, "FPPPPPPPPPPP"},
        {1, "FPFPFPFPFPFP"},
        {3, "FPPPFPPPFPPP"},
        {11, "FPPPPPPPPPPP"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.full_every);
        const auto updates = simulate({false, c.full_every}, kMidnight + 10, 11.5);
        std::string pattern;
        for (const auto &u : updates) {
            pattern += u.step.action == kClockFull ? 'F' : 'P';
        }
        EXPECT_EQ(pattern, c.pattern);
    }
}

}  // namespace
