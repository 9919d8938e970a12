// The frames of a backend that shows the machine as pixels (the window, the page): the screen
// rendered in the blink phase of the moment, worth sending only when it differs from the frame
// sent last, and a pace for the frames a poll shows.
#pragma once
#include <chrono>
#include <memory>

#include "host/screen_render.h"

namespace host {

class Machine;

class PixelFrames {
  public:
    using Clock = std::chrono::steady_clock;

    PixelFrames();

    // Renders the machine as it looks at `now`; true when the picture differs from the one
    // rendered before it (sending an unchanged frame costs far more than rendering it).
    bool Render(const Machine& machine, Clock::time_point now);
    const ScreenImage& Image() const { return *shown_; }
    // The frame rendered last has been sent: polls show the screen at most at 60 frames a
    // second, and less often where a frame is slow to send (a software renderer, a busy page),
    // so that showing a rendering takes no more than a tenth of its time.
    void Sent();

    // A poll should show the screen again: the frame rendered last has stood its time.
    bool Due(Clock::time_point now) const { return now - lastRender_ >= frameTime_; }
    Clock::time_point NextFrame() const { return lastRender_ + frameTime_; }
    // Blinking characters and the cursor change every quarter second (a 2 Hz blink).
    Clock::time_point NextBlinkChange(Clock::time_point now) const;

  private:
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastRender_{};
    Clock::duration frameTime_;
    std::unique_ptr<ScreenImage> image_;  // where the next rendering goes
    std::unique_ptr<ScreenImage> shown_;  // the frame rendered last
};

}  // namespace host
