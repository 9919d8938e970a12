/*
 * Renders the machine into a spare image and swaps it with the shown one only when the pixels
 * differ. Blink phases are timed from construction, and frames are spaced by how long the last one
 * took to send.
 */
#include "host/pixel_frames.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace host {

namespace {

constexpr std::chrono::milliseconds BlinkHalf{250};
constexpr std::chrono::milliseconds ShortestFrame{16};

}  // namespace

PixelFrames::PixelFrames()
    : frameTime_(ShortestFrame),
      image_(std::make_unique<ScreenImage>()),
      shown_(std::make_unique<ScreenImage>()) {}

bool PixelFrames::Render(const Machine& machine, Clock::time_point now) {
    // Even quarter-second periods since start_ are the on phase: at 600 ms, 600 / 250 = 2, so
    // blinking text and the cursor show.
    const bool on = ((now - start_) / BlinkHalf) % 2 == 0;
    RenderScreen(machine, BlinkPhase{on, on}, *image_);
    lastRender_ = now;
    const std::size_t bytes = static_cast<std::size_t>(image_->Width) * image_->Height * 3;
    if (shown_->Width == image_->Width && shown_->Height == image_->Height &&
        std::memcmp(shown_->Rgb.data(), image_->Rgb.data(), bytes) == 0) {
        return false;
    }
    // Every rendering writes its whole picture, so the older frame can take the next one.
    std::swap(image_, shown_);
    return true;
}

void PixelFrames::Sent() {
    // Nine times the gap from render to send keeps sending near a tenth of each frame: a 5 ms send
    // gives 45 ms, and a send under about 1.8 ms keeps the 16 ms floor.
    frameTime_ = std::max<Clock::duration>(ShortestFrame, (Clock::now() - lastRender_) * 9);
}

PixelFrames::Clock::time_point PixelFrames::NextBlinkChange(Clock::time_point now) const {
    // Rounds up to the next multiple of 250 ms after start_: at 600 ms past start this gives 750
    // ms.
    return start_ + ((now - start_) / BlinkHalf + 1) * BlinkHalf;
}

}  // namespace host
