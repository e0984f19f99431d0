// same_picture SHOWN.png EXPECTED.png: exits 0 when two pictures of the emulated panel (at
// any scale) show the same colour at every pixel, 1 with the count of differing pixels when
// they do not, 2 when one cannot be read. Built against the installed package, it also
// checks that the emulator's C++ interface is usable from there.
#include <cstdio>
#include <vector>

#include <epd2in13/epd_sim.h>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: same_picture SHOWN.png EXPECTED.png\n");
        return 2;
    }
    std::vector<epd_sim::Colour> shown, expected;
    for (int i = 1; i <= 2; i++) {
        if (!epd_sim::read_png(argv[i], i == 1 ? shown : expected)) {
            std::fprintf(stderr, "same_picture: cannot read %s\n", argv[i]);
            return 2;
        }
    }
    if (shown.size() != expected.size()) {
        std::fprintf(stderr, "same_picture: the pictures differ in size\n");
        return 1;
    }
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); i++) {
        differing += shown[i] != expected[i];
    }
    if (differing != 0) {
        std::fprintf(stderr, "same_picture: %zu of %zu pixels differ\n", differing, shown.size());
        return 1;
    }
    return 0;
}
