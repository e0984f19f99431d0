// show_picture: shows a picture on the panel with one full three-colour refresh.
//
//   show_picture                 the built-in picture (gImage_0 with gImage_1)
//   show_picture BW.bin RED.bin  two planes as png2epd --planes writes them
//
// Exit status: 0 shown, 1 the panel could not be reached, 2 bad arguments or plane files.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "2in13_epd.h"
#include "board_lgpio.h"
#include "images.h"

namespace {

// A plane file is exactly one plane: anything else is not what png2epd wrote.
bool read_plane(const char *path, std::vector<uint8_t> &plane)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "show_picture: cannot open " << path << "\n";
        return false;
    }
    plane.assign(std::istreambuf_iterator<char>(in), {});
    if (plane.size() != EPD_PLANE_BYTES) {
        std::cerr << "show_picture: " << path << " holds " << plane.size() << " bytes, not the "
                  << EPD_PLANE_BYTES << " of one plane (make it with png2epd --planes)\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<uint8_t> bw(gImage_0, gImage_0 + sizeof gImage_0);
    std::vector<uint8_t> red(gImage_1, gImage_1 + sizeof gImage_1);
    if (argc == 3) {
        if (!read_plane(argv[1], bw) || !read_plane(argv[2], red)) {
            return 2;
        }
    } else if (argc != 1) {
        std::cerr << "usage: show_picture [BW.bin RED.bin]\n";
        return 2;
    }

    EPD_GPIO_Init();
    EPD_HW_Init();
    EPD_WhiteScreen_ALL(bw.data(), red.data());
    EPD_DeepSleep();
    Gpio_unexport();
    const bool failed = EPD_Failed() != 0;
    std::puts(failed ? "show_picture: the panel did not take the picture" : "shown");
    return failed ? 1 : 0;
}
