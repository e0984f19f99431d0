/*
 * Flattens recorded events into text tokens, and spells expected sequences with the same cmd() and
 * data() formatters, so that a test can compare the two as plain string vectors. tokens() drops
 * the data/command line writes and the length of each SPI transfer, which is why
 * every_byte_framed() goes back to the raw events for them. data_after() also works on raw events,
 * taking them from the emulator itself.
 */
#include "traffic.h"

#include <cstdio>

namespace epd_traffic {

using Kind = epd_sim::Event::Kind;

namespace {

std::string hex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

bool is_busy_read(const epd_sim::Event &e)
{
    return e.kind == Kind::Read && e.args.size() == 2 && e.args[1] == epd_sim::kBusyLine;
}

}  // namespace

std::string cmd(uint8_t command)
{
    return "cmd " + hex(command);
}

std::string data(uint8_t byte)
{
    return "data " + hex(byte);
}

Tokens command(uint8_t code, std::initializer_list<uint8_t> data_bytes)
{
    Tokens out = {cmd(code)};
    for (uint8_t b : data_bytes) {
        out.push_back(data(b));
    }
    return out;
}

Tokens command_spaced(uint8_t code, std::initializer_list<uint8_t> data_bytes)
{
    Tokens out = {cmd(code)};
    for (uint8_t b : data_bytes) {
        // Must stay the exact text that tokens() makes of a 10 ms sleep.
        out.push_back("sleep 10ms");
        out.push_back(data(b));
    }
    return out;
}

Tokens join(std::initializer_list<Tokens> parts)
{
    Tokens out;
    for (const Tokens &part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// A wait is tracked across events: busy reads of 1, 1 and 0 with sleeps between them give a single
// "busy", while a sleep after the 0 is kept as a token of its own.
std::vector<std::string> tokens(const std::vector<epd_sim::Event> &events)
{
    std::vector<std::string> out;
    bool in_busy = false;
    for (const auto &e : events) {
        const bool busy_read = is_busy_read(e);
        if (busy_read) {
            if (!in_busy) {
                out.push_back("busy");
            }
            in_busy = e.result == 1;  // a read of 1 means the wait goes on
            continue;
        }
        if (in_busy && e.kind == Kind::Sleep) {
            continue;  // the wait's pause between two reads
        }
        // Any other call ends the wait, so a later busy read makes a new "busy" even if the last
        // one returned 1.
        in_busy = false;
        if (e.kind == Kind::Write && e.args.size() == 3 && e.args[1] == epd_sim::kDcLine) {
            continue;
        }
        if (e.kind == Kind::Write && e.args.size() == 3 && e.args[1] == epd_sim::kResetLine) {
            out.push_back("rst " + std::to_string(e.args[2]));
        } else if (e.kind == Kind::SpiWrite) {
            for (uint8_t b : e.bytes) {
                out.push_back(e.dc == 0 ? cmd(b) : data(b));
            }
        } else if (e.kind == Kind::Sleep && e.reals.size() == 1) {
            // Adding 0.5 rounds to the nearest millisecond, so a sleep of 0.0004 s becomes "sleep
            // 0ms".
            out.push_back("sleep " + std::to_string((long)(e.reals[0] * 1000 + 0.5)) + "ms");
        } else {
            out.push_back(e.str());
        }
    }
    return out;
}

std::vector<std::string> collapse(const std::vector<std::string> &tokens, size_t min_run)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < tokens.size();) {
        size_t j = i;
        while (j < tokens.size() && tokens[j] == tokens[i]) {
            j++;
        }
        // With a min_run of 8, eight equal tokens become one "x8" entry and seven stay seven.
        if (j - i >= min_run) {
            out.push_back(tokens[i] + " x" + std::to_string(j - i));
        } else {
            out.insert(out.end(), tokens.begin() + (long)i, tokens.begin() + (long)j);
        }
        i = j;
    }
    return out;
}

std::vector<uint8_t> data_after(uint8_t command, int which)
{
    std::vector<std::vector<uint8_t>> runs;
    bool collecting = false;
    for (const auto &e : epd_sim::events()) {
        if (e.kind != Kind::SpiWrite) {
            continue;
        }
        for (uint8_t b : e.bytes) {
            if (e.dc == 0) {
                // Each occurrence of the command opens a run, even if no data follows, and a
                // different command byte ends it.
                collecting = b == command;
                if (collecting) {
                    runs.emplace_back();
                }
            } else if (collecting) {
                runs.back().push_back(b);
            }
        }
    }
    if (runs.empty()) {
        return {};
    }
    // Negative values count from the end: with three runs, -1 picks index 2 and -3 index 0, while
    // -4 falls outside and gives an empty result.
    const int index = which < 0 ? (int)runs.size() + which : which;
    return index >= 0 && index < (int)runs.size() ? runs[index] : std::vector<uint8_t>{};
}

bool every_byte_framed(const std::vector<epd_sim::Event> &events)
{
    int framed = -1;
    for (const auto &e : events) {
        if (e.kind == Kind::Write && e.args.size() == 3 && e.args[1] == epd_sim::kDcLine) {
            framed = e.args[2];
        } else if (e.kind == Kind::SpiWrite) {
            if (e.bytes.size() != 1 || framed < 0 || framed != e.dc) {
                return false;
            }
            // Each byte uses up its line write, so a second byte at the same level needs the line
            // written again.
            framed = -1;
        }
    }
    return true;
}

}  // namespace epd_traffic
