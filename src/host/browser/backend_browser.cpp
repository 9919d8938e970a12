#include "host/browser/backend_browser.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "host/live_pacing.h"
#include "host/machine.h"
#include "host/pixel_frames.h"

// The page's side (web/page.js): Module.huewarpPage shows the screen, plays the beep, and
// resolves a wait after its time or as soon as a key arrives.
// clang-format off
EM_JS(int, PageAttached, (), {
    return typeof Module.huewarpPage === 'object' && Module.huewarpPage !== null ? 1 : 0;
});
EM_JS(void, PagePresent, (const unsigned char* rgb, int width, int height), {
    Module.huewarpPage.present(HEAPU8.subarray(rgb, rgb + width * height * 3), width, height);
});
EM_ASYNC_JS(void, PageWait, (int milliseconds), {
    await Module.huewarpPage.wait(milliseconds);
});
EM_JS(void, PageBeep, (), {
    Module.huewarpPage.beep();
});
EM_JS(void, PageWaitingForKey, (int waiting), {
    Module.huewarpPage.waitingForKey(waiting !== 0);
});
// clang-format on

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// While the program works, the page gets its turn (paints, delivers keys) this often.
constexpr std::chrono::milliseconds PageTurn{16};

// The backend the page's keys go to: one program runs in a page.
BrowserBackend* pageBackend = nullptr;

int Milliseconds(Clock::duration d) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 1000));
}

}  // namespace

// The page is never closed under the program (a reload ends the whole page), so nothing here
// throws HostClosed. Every wait is the page's turn.
struct BrowserBackend::Impl final : LiveScreen {
    PixelFrames frames;
    LivePacing pacing;
    Clock::time_point lastTurn = Clock::now();

    void Present(const Machine& machine) {
        if (!frames.Render(machine, Clock::now())) return;
        const ScreenImage& image = frames.Image();
        PagePresent(image.Rgb.data(), image.Width, image.Height);
        frames.Sent();
    }

    // The page's turn: it paints what was presented and hands over the keys typed meanwhile.
    void Turn(Clock::duration wait) {
        PageWait(Milliseconds(wait));
        lastTurn = Clock::now();
    }

    Key WaitKey(const Machine& machine) {
        Present(machine);
        PageWaitingForKey(1);
        for (;;) {
            if (auto key = pacing.Keys().Pop()) {
                PageWaitingForKey(0);
                return *key;
            }
            const auto now = Clock::now();
            const auto next = frames.NextBlinkChange(now);
            Turn(next - now);
            if (pacing.Keys().Empty() && Clock::now() >= next) Present(machine);
        }
    }

    // ---- LiveScreen ----
    void CheckClosed() override {}
    void TakeInput() override {
        if (Clock::now() - lastTurn >= PageTurn) Turn(Clock::duration::zero());
    }
    bool ShowDue(Clock::time_point now) const override { return frames.Due(now); }
    void Show(const Machine& machine) override { Present(machine); }
    Clock::time_point NextFrame() const override { return frames.NextFrame(); }
    void WaitUntil(Clock::time_point until) override { Turn(until - Clock::now()); }
    void Pause(Clock::time_point until) override { Turn(until - Clock::now()); }
};

BrowserBackend::BrowserBackend() {
    if (PageAttached() == 0) throw std::runtime_error("no page to show the program in");
    impl_ = std::make_unique<Impl>();
    pageBackend = this;
}

BrowserBackend::~BrowserBackend() {
    if (pageBackend == this) pageBackend = nullptr;
}

Key BrowserBackend::WaitKey(Machine& machine) {
    return impl_->WaitKey(machine);
}
std::optional<Key> BrowserBackend::PollKey(Machine& machine) {
    return impl_->pacing.PollKey(*impl_, machine);
}
void BrowserBackend::Beep() {
    PageBeep();
}
void BrowserBackend::PaceCellWrite(Machine& machine) {
    impl_->pacing.PaceCellWrite(*impl_, machine);
}
void BrowserBackend::PaceWork(Machine& machine, std::chrono::microseconds share) {
    impl_->pacing.PaceWork(*impl_, machine, share);
}
void BrowserBackend::Refresh(Machine& machine) {
    impl_->Present(machine);
}

bool BrowserBackend::PageKey(std::string_view key, PageModifiers modifiers) {
    const std::optional<Key> mapped = KeyFromPage(key, modifiers);
    if (!mapped) return false;
    impl_->pacing.Keys().Push(*mapped);
    return true;
}

}  // namespace host

// The page hands every key pressed on the screen to the program: modifiers 1 Ctrl, 2 Shift,
// 4 Alt. Returns 1 when the program takes it (the page keeps it from the browser).
extern "C" EMSCRIPTEN_KEEPALIVE int huewarp_page_key(const char* key, int modifiers) {
    if (host::pageBackend == nullptr || key == nullptr) return 0;
    const host::PageModifiers mods{(modifiers & 1) != 0, (modifiers & 2) != 0,
                                   (modifiers & 4) != 0};
    return host::pageBackend->PageKey(key, mods) ? 1 : 0;
}
