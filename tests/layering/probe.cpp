// Compiled with one layer's include directories only: builds when that layer may include
// EPD_PROBE_HEADER, fails when the header belongs to a layer it must not see.
#include EPD_PROBE_HEADER

int epd_layering_probe()
{
    return 0;
}
