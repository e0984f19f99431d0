// The emulator's one clock, shared by sleeps, busy periods and timestamps: real time, or a
// virtual time that only sleeps move, so a test of a minute-long wait takes no time at all.
#include "sim_internal.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace epd_sim {
namespace detail {
namespace {

int64_t wall_now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool virtual_clock() { return state().config.clock == Clock::Virtual; }

}  // namespace

void restart_clock()
{
    State &s = state();
    s.virtual_ns = 0;
    s.real_start = std::chrono::steady_clock::now();
    s.wall_at_start_ns = wall_now_ns();
}

int64_t clock_ns()
{
    const State &s = state();
    if (virtual_clock()) return s.virtual_ns;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now() - s.real_start)
        .count();
}

void clock_sleep(double seconds, std::unique_lock<std::recursive_mutex> &held)
{
    if (!std::isfinite(seconds) || seconds <= 0) return;
    if (virtual_clock()) {
        // A week at most, so that a wild argument cannot overflow the counter.
        state().virtual_ns += static_cast<int64_t>(std::fmin(seconds, 604800.0) * 1e9);
    } else {
        held.unlock();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        held.lock();
    }
}

int64_t wall_clock_ns()
{
    if (virtual_clock()) return state().wall_at_start_ns + state().virtual_ns;
    return wall_now_ns();
}

}  // namespace detail

int64_t clock_ns()
{
    const auto held = detail::hold_header();
    detail::ensure_configured();
    return detail::clock_ns();
}

}  // namespace epd_sim
