#include "host/browser/backend_browser.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "host/cell_pacer.h"
#include "host/key_queue.h"
#include "host/machine.h"
#include "host/poll_throttle.h"
#include "host/screen_render.h"
#include "host/work_pacer.h"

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

// Blinking characters and the cursor change every quarter second: a 2 Hz blink.
constexpr std::chrono::milliseconds BlinkHalf{250};
// While the program works, the page gets its turn (paints, delivers keys) this often.
constexpr std::chrono::milliseconds PollFrame{16};

// The backend the page's keys go to: one program runs in a page.
BrowserBackend* pageBackend = nullptr;

int Milliseconds(Clock::duration d) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 1000));
}

}  // namespace

struct BrowserBackend::Impl {
    std::unique_ptr<ScreenImage> image = std::make_unique<ScreenImage>();
    std::unique_ptr<ScreenImage> shown = std::make_unique<ScreenImage>();  // last frame sent
    KeyQueue keys;
    Clock::time_point start = Clock::now();
    Clock::time_point lastPresent{};
    Clock::time_point lastTurn = Clock::now();  // the page's last turn
    Clock::duration pollFrame = PollFrame;
    PollThrottle throttle;
    CellWritePacer pacer;
    WorkPacer workPacer;

    BlinkPhase Phase(Clock::time_point now) const {
        const bool on = ((now - start) / BlinkHalf) % 2 == 0;
        return BlinkPhase{on, on};
    }

    Clock::time_point NextBlinkChange(Clock::time_point now) const {
        return start + ((now - start) / BlinkHalf + 1) * BlinkHalf;
    }

    void Present(const Machine& machine) {
        const auto now = Clock::now();
        RenderScreen(machine, Phase(now), *image);
        lastPresent = now;
        // An unchanged picture (a wait for a key between blinks) is not sent again.
        const std::size_t bytes = static_cast<std::size_t>(image->Width) * image->Height * 3;
        if (shown->Width == image->Width && shown->Height == image->Height &&
            std::memcmp(shown->Rgb.data(), image->Rgb.data(), bytes) == 0) {
            return;
        }
        shown->Width = image->Width;
        shown->Height = image->Height;
        std::memcpy(shown->Rgb.data(), image->Rgb.data(), bytes);
        PagePresent(image->Rgb.data(), image->Width, image->Height);
        // Showing a rendering should take no more than a tenth of its time.
        pollFrame = std::max<Clock::duration>(PollFrame, (Clock::now() - now) * 9);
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
            if (auto key = keys.Pop()) {
                PageWaitingForKey(0);
                return *key;
            }
            const auto now = Clock::now();
            const auto next = NextBlinkChange(now);
            Turn(next - now);
            if (keys.Empty() && Clock::now() >= next) Present(machine);
        }
    }

    std::optional<Key> PollKey(const Machine& machine) {
        const auto entry = Clock::now();
        if (entry - lastPresent >= pollFrame) Present(machine);
        if (entry - lastTurn >= PollFrame) Turn(Clock::duration::zero());
        std::optional<Key> key = keys.Pop();
        if (key) {
            throttle.KeyFound();
        } else if (throttle.EmptyPoll(entry)) {
            Turn(std::chrono::milliseconds(1));
        }
        throttle.Returned(Clock::now());
        return key;
    }

    void PaceCellWrite(const Machine& machine) {
        if (auto due = pacer.Count(Clock::now())) {
            Present(machine);
            Turn(*due - Clock::now());
            pacer.Resumed(Clock::now());
        }
    }

    // The picture keeps being shown and keys taken while a row waits for its moment, so that
    // an Esc typed meanwhile is found by the rendering's next poll.
    void PaceWork(const Machine& machine, Clock::duration share) {
        const auto due = workPacer.Count(Clock::now(), share);
        for (;;) {
            auto now = Clock::now();
            if (now - lastPresent >= pollFrame) {
                Present(machine);
                now = Clock::now();
            }
            if (now >= due) return;
            Turn(std::min(due, lastPresent + pollFrame) - now);
        }
    }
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
    return impl_->PollKey(machine);
}
void BrowserBackend::Beep() {
    PageBeep();
}
void BrowserBackend::PaceCellWrite(Machine& machine) {
    impl_->PaceCellWrite(machine);
}
void BrowserBackend::PaceWork(Machine& machine, std::chrono::microseconds share) {
    impl_->PaceWork(machine, share);
}
void BrowserBackend::Refresh(Machine& machine) {
    impl_->Present(machine);
}

bool BrowserBackend::PageKey(std::string_view key, PageModifiers modifiers) {
    const std::optional<Key> mapped = KeyFromPage(key, modifiers);
    if (!mapped) return false;
    impl_->keys.Push(*mapped);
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
