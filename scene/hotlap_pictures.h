#pragma once
// Pictures of the hot-lap verification run for a user to look at: the
// replay is played again with its frames drawn offscreen (OpenGL through
// EGL, 1280 x 720) where two are kept as screenshots in data/shots: the
// grid before the lights ("hotlap_grid") and the first corner of the lap
// taken at speed ("hotlap_corner"), from behind the car. The run verifies
// its lap as the headless one does.
#include "race/hotlap.h"
#include "scene/screenshot.h"

// VKR_HOTLAP_SHOTS set (and not "0") in the environment asks for them.
bool HotLapPicturesWanted();

class HotLapShots final : public HotLapPictures {
public:
    // Brings up offscreen drawing for the run; false (and why, in the log
    // and as why()) when it cannot be had.
    bool Start();
    // Takes the drawing down again (the back-end stays installed until the
    // program releases its back-ends).
    void Stop();
    ~HotLapShots() override { Stop(); }

    bool DrawFrame(int frame, const Car* car) override;
    void FrameDrawn(int frame) override;

    // The screenshots saved (file names in data/shots, "" when not).
    const char* GridShot() const { return grid_; }
    const char* CornerShot() const { return corner_; }
    const char* why() const { return why_; }
    int FramesDrawn() const { return drawn_; }

private:
    bool up_ = false;
    int32_t savedWidth_ = 0, savedHeight_ = 0;
    int pending_ = 0;  // what the frame being drawn is for: 1 grid, 2 corner
    int drawn_ = 0;
    char grid_[SCREENSHOT_NAME_CHARS + 8] = "";
    char corner_[SCREENSHOT_NAME_CHARS + 8] = "";
    char why_[160] = "";
};
