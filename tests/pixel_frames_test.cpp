// The frames the window and the page send: a frame is worth sending only when the picture
// changed (a blink, a printed character, another mode), the cursor blinks on quarter seconds
// from the start, and a slow send spaces the frames a poll shows.
#include "host/pixel_frames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "host/machine.h"

namespace {

using Clock = host::PixelFrames::Clock;
using std::chrono::milliseconds;

class PixelFramesTest : public ::testing::Test {
  protected:
    host::HeadlessBackend backend_;
    std::unique_ptr<host::Machine> machine_ = std::make_unique<host::Machine>(backend_);
    host::PixelFrames frames_;  // made after the machine: its blink starts now
    Clock::time_point start_ = Clock::now();
};

TEST_F(PixelFramesTest, AFrameIsWorthSendingOnlyWhenThePictureChanged) {
    // Blink phases are told from the first blink change, whatever the moment of construction.
    const auto firstChange = frames_.NextBlinkChange(start_);
    const auto visible = firstChange - milliseconds(1);  // the first half: cursor shown
    const auto hidden = firstChange + milliseconds(1);   // the second half: cursor hidden
    ASSERT_EQ(frames_.NextBlinkChange(hidden), firstChange + milliseconds(250));

    machine_->SetCursorVisible(true);
    struct Step {
        const char* what;
        void (*change)(host::Machine&);
        Clock::time_point when;
        bool worthSending;
    };
    const Step steps[] = {
        {"the first frame", [](host::Machine&) {}, visible, true},
        {"nothing changed", [](host::Machine&) {}, visible, false},
        {"a character printed", [](host::Machine& m) { m.Print("A"); }, visible, true},
        {"the cursor blinked off", [](host::Machine&) {}, hidden, true},
        {"still off", [](host::Machine&) {}, hidden, false},
        {"another mode", [](host::Machine& m) { m.SetMode(host::VideoMode::Linear320x200); },
         hidden, true},
        {"a colour register changed",
         [](host::Machine& m) {
             m.SetDac(0, {63, 0, 0});
         },
         hidden, true},
        {"the mode's picture again", [](host::Machine&) {}, visible, false},
    };
    for (const Step& step : steps) {
        step.change(*machine_);
        EXPECT_EQ(frames_.Render(*machine_, step.when), step.worthSending) << step.what;
    }
    EXPECT_EQ(frames_.Image().Width, host::Machine::LinearWidth);
}

TEST_F(PixelFramesTest, ASlowSendSpacesTheFramesOfAPoll) {
    // Before any send, a poll shows the screen again once the shortest frame, 16 ms, has passed.
    const auto rendered = Clock::now();
    frames_.Render(*machine_, rendered);
    EXPECT_FALSE(frames_.Due(rendered + milliseconds(15)));
    EXPECT_TRUE(frames_.Due(rendered + milliseconds(16)));
    EXPECT_EQ(frames_.NextFrame(), rendered + milliseconds(16));

    // A send that took at least 10 ms: the next frame is nine times that later, at the least.
    const auto slow = Clock::now();
    frames_.Render(*machine_, slow);
    std::this_thread::sleep_for(milliseconds(10));
    frames_.Sent();
    EXPECT_GE(frames_.NextFrame() - slow, milliseconds(90));
    EXPECT_FALSE(frames_.Due(slow + milliseconds(89)));
}

}  // namespace
