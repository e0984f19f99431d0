// The emulator's recorded lgpio calls as a readable token stream for driver tests:
// "rst 0", "cmd 12", "data F9", "busy" (one busy wait, however many reads and pauses it took),
// "sleep 10ms"; data/command line writes are folded into the bytes they frame; anything
// else appears as the emulator's own one-line rendering of the call.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "epd_commands.h"
#include "epd_sim.h"

namespace epd_traffic {

using Tokens = std::vector<std::string>;

// Expected streams spelled by name, as the driver's sequences are:
// command(kRamXWindow, {0x0F, 0x0C}) is {"cmd 44", "data 0F", "data 0C"}.
std::string cmd(uint8_t command);
std::string data(uint8_t byte);
Tokens command(uint8_t code, std::initializer_list<uint8_t> data_bytes = {});
// The same with a 10 ms sleep before each data byte.
Tokens command_spaced(uint8_t code, std::initializer_list<uint8_t> data_bytes);
Tokens join(std::initializer_list<Tokens> parts);

std::vector<std::string> tokens(const std::vector<epd_sim::Event> &events = epd_sim::events());
// Long runs of identical tokens (RAM fills) become "token xN".
std::vector<std::string> collapse(const std::vector<std::string> &tokens, size_t min_run = 8);
// Data bytes that followed the last `command` byte in the stream, in order.
std::vector<uint8_t> data_after(uint8_t command, int which = -1);
// True when every SPI byte was preceded by a write of the data/command line to the level
// that frames it (0 command, 1 data) since the previous byte.
bool every_byte_framed(const std::vector<epd_sim::Event> &events = epd_sim::events());

}  // namespace epd_traffic
