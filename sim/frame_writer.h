// The picture files of one emulated panel: on every redraw frame-NNNN.png and latest.png
// of what its glass shows, in the landscape view the demo draws. The lgpio emulator keeps
// one for its panel, each emulated panel (epd_emulator.h) one of its own. Not part of the
// emulator's interface.
#pragma once

#include "panel_controller.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace epdsim {

// The landscape view of what `controller` shows (250 x 122, each pixel `scale` x `scale`,
// scale clamped to 1-16), as PNG bytes.
bool landscape_png(const PanelController &controller, int scale, std::vector<uint8_t> &png);

class FrameWriter {
public:
    using Say = std::function<void(const std::string &line)>;

    // Writes nothing.
    FrameWriter() = default;
    // Into `dir` (empty: nothing is written). `say` gets a line for each failure;
    // `started`, if given, the folder once it is ready for the first picture.
    FrameWriter(std::string dir, int scale, Say say, Say started = nullptr);

    // After a redraw: the next frame and latest.png. At the first one the folder is made
    // and the frames of an earlier run are removed; after a failure nothing more is written.
    void write(const PanelController &controller);

    // The frames written, in order.
    const std::vector<std::string> &files() const { return files_; }

private:
    std::string dir_;
    int scale_ = 3;
    Say say_;
    Say started_;
    std::vector<std::string> files_;
    int number_ = 0;
    bool failed_ = false;
};

}  // namespace epdsim
