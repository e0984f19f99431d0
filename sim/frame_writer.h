// The picture files of one emulated panel: on every redraw frame-NNNN.png of what its glass
// shows (in the landscape view the demo draws) with frame-NNNN.json beside it (the refresh
// kind, its start and duration, the checker's findings, the RAM windows written for it),
// latest.png again, and by choice an animation of the whole run. The lgpio emulator keeps one writer for its panel, each
// emulated panel (epd_emulator.h) one of its own. Not part of the emulator's interface.
#pragma once

#include "file_lock.h"
#include "frame_sidecar.h"
#include "panel_controller.h"
#include "png_palette.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace epd_sim {

class RunAnimation;

struct FrameSettings {
    std::string dir;        // where the frames go; empty: none
    int scale = 3;          // PNG pixels per panel pixel, 1-16
    uint32_t keep = 0;      // only the newest this many frames stay on disk; 0: all
    std::string animation;  // an animated PNG of the whole run; empty: none
};

class FrameWriter {
public:
    using Say = std::function<void(const std::string &line)>;

    // Writes nothing.
    FrameWriter();
    // `say` gets one line for a failure; `started`, if given, the folder once it is ready
    // for the first picture.
    FrameWriter(FrameSettings settings, Say say, Say started = nullptr);
    // Puts the animation in place.
    ~FrameWriter();
    FrameWriter(FrameWriter &&) noexcept;
    FrameWriter &operator=(FrameWriter &&) noexcept;

    // What happens when another program holds the folder: by default `say` gets the line
    // and this writer writes no frames; a program on the emulator ends there instead.
    void on_folder_held(Say held) { held_ = std::move(held); }
    // Takes the folder's hold now if the folder is there already, so that a program meant to
    // stop on a held folder stops before it has done anything; else at the first frame.
    void hold_existing_folder();

    // A finding of the checker, for the next frame's line.
    void note_finding(const std::string &line);

    // After a redraw: the next frame, its line and latest.png, each written whole under a
    // temporary name. At the first one the folder is made and held, and what earlier runs
    // left (their frames, and the temporaries of a run that was killed) is removed. A failure is said once, with its reason, and no more frames are written.
    void write(const PanelController &controller, const FrameFacts &facts);

    // Ends the animation (if any) and puts it in place; frames after it are not in it.
    void finish();

    // Frames written into the folder, and the path of the newest ("" before the first).
    uint32_t count() const { return number_; }
    const std::string &last() const { return last_; }

private:
    bool start_folder();
    bool take_hold();
    bool write_frame(const std::vector<uint8_t> &png, const FrameFacts &facts,
                     const RamWrites &windows);
    void forget_old_frame();

    FrameSettings settings_;
    Say say_;
    Say started_;
    Say held_;
    FolderHold hold_;
    uint32_t number_ = 0;
    std::string last_;
    bool failed_ = false;
    bool folder_ready_ = false;
    PendingFindings findings_;
    std::unique_ptr<RunAnimation> animation_;
    epd_image::IndexedPicture picture_;  // kept, so a frame allocates nothing new
    std::vector<uint8_t> png_;
};

}  // namespace epd_sim
