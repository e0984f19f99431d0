// The boards the emulator can answer as: which GPIO chips each one's kernel offers, under
// which labels, and what its /proc/cpuinfo says.
#include "epd_sim.h"

namespace epd_sim {
namespace {

std::string cpuinfo(const std::string &hardware, const std::string &revision,
                    const std::string &model)
{
    return "processor\t: 0\nBogoMIPS\t: 108.00\nFeatures\t: fp asimd evtstrm crc32 cpuid\n\n"
           "Hardware\t: " +
           hardware + "\nRevision\t: " + revision + "\nModel\t\t: " + model +
           "\n";
}

// A Pi 5's SoC brings GPIO chips of its own; older kernels number them before the RP1's.
const char kBrcmstb[] = "gpio-brcmstb@107d508500";
const char kBrcmstbAon[] = "gpio-brcmstb@107d517c00";

// clang-format off
const BoardProfile kProfiles[] = {
    {"pi3", {{0, "pinctrl-bcm2835", true}},
     cpuinfo("BCM2835", "a020d3", "Raspberry Pi 3 Model B Plus Rev 1.3")},
    {"pi4", {{0, "pinctrl-bcm2711", true}, {1, "raspberrypi-exp-gpio", false}},
     cpuinfo("BCM2835", "c03114", "Raspberry Pi 4 Model B Rev 1.4")},
    {"pi5", {{0, "pinctrl-rp1", true}, {10, kBrcmstb, false}, {11, kBrcmstbAon, false}},
     cpuinfo("BCM2835", "d04170", "Raspberry Pi 5 Model B Rev 1.0")},
    {"pi5-old-kernel", {{0, kBrcmstb, false}, {1, kBrcmstbAon, false}, {4, "pinctrl-rp1", true}},
     cpuinfo("BCM2835", "d04170", "Raspberry Pi 5 Model B Rev 1.0")},
    {"cm5", {{0, "pinctrl-rp1", true}, {10, kBrcmstb, false}, {11, kBrcmstbAon, false}},
     cpuinfo("BCM2835", "d04180", "Raspberry Pi Compute Module 5 Rev 1.0")},
    {"cm5-old-kernel", {{0, kBrcmstb, false}, {1, kBrcmstbAon, false}, {4, "pinctrl-rp1", true}},
     cpuinfo("BCM2835", "d04180", "Raspberry Pi Compute Module 5 Rev 1.0")},
    {"pi500", {{0, "pinctrl-rp1", true}, {10, kBrcmstb, false}, {11, kBrcmstbAon, false}},
     cpuinfo("BCM2835", "d05190", "Raspberry Pi 500 Rev 1.0")},
    {"unlabelled", {{0, "", true}},
     cpuinfo("BCM2835", "c03114", "Raspberry Pi 4 Model B Rev 1.4")},
};
// clang-format on

}  // namespace

// The cast is unchecked, so `board` must have a row in kProfiles. The reference stays valid until
// the program's static objects are destroyed.
const BoardProfile &board_profile(Board board) { return kProfiles[static_cast<int>(board)]; }

const std::vector<Board> &all_boards()
{
    static const std::vector<Board> boards = {Board::Pi3, Board::Pi4, Board::Pi5,
                                              Board::Pi5OldKernel, Board::Cm5,
                                              Board::Cm5OldKernel, Board::Pi500,
                                              Board::Unlabelled};
    return boards;
}

}  // namespace epd_sim
