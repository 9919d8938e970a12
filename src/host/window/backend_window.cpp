#include "host/window/backend_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/cp437.h"
#include "host/host_exit.h"
#include "host/live_pacing.h"
#include "host/machine.h"
#include "host/pixel_frames.h"
#include "host/screen_render.h"
#include "host/window/sdl_library.h"
#include "huewarp_version.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// Every mode is shown on a 640x480 canvas (4:3), scaled by a whole number to the window.
constexpr int CanvasWidth = 640;
constexpr int CanvasHeight = 480;

// The beep: a short square tone.
constexpr int AudioRate = 22050;
constexpr int BeepHz = 800;
constexpr int BeepMs = 200;
constexpr Sint16 BeepLevel = 3000;
// Without a sound device a beep is seen instead: the edge of the screen flashes light grey.
constexpr std::chrono::milliseconds FlashTime{100};
constexpr SDL_Color FlashColour{170, 170, 170, 255};
constexpr int FlashBorder = 8;  // canvas pixels

// Keeps stderr quiet while SDL probes video and sound drivers: on a machine without them the
// libraries it tries write their failures there, over the terminal the program runs in. What
// matters is reported through SDL_GetError.
class QuietStderr {
  public:
    QuietStderr() : saved_(::dup(STDERR_FILENO)), null_(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {
        if (saved_ >= 0 && null_ >= 0) ::dup2(null_, STDERR_FILENO);
    }
    ~QuietStderr() {
        if (saved_ >= 0 && null_ >= 0) ::dup2(saved_, STDERR_FILENO);
        if (null_ >= 0) ::close(null_);
        if (saved_ >= 0) ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_;
    int null_;
};

// SDL falls back to drivers that draw into memory when it finds no display; nobody would see
// such a window, so they count as no display unless asked for by name.
bool InvisibleDriver(const char* driver) {
    if (driver == nullptr) return true;
    const std::string name = driver;
    if (name != "offscreen" && name != "dummy" && name != "evdev") return false;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked == nullptr || name != asked;
}

std::runtime_error SdlFailure(const SdlApi& sdl, const char* what) {
    return std::runtime_error(std::string(what) + ": " + sdl.GetError());
}

Key Scan(std::uint8_t scan) {
    return Key::ExtendedScan(scan);
}

// Keys that SDL reports without text. Printable characters come from text input instead, so
// that the keyboard layout and Shift are honoured; the keypad gives text when Num Lock is on.
std::optional<Key> MapKeyDown(const SDL_Keysym& keysym) {
    const bool numLock = (keysym.mod & KMOD_NUM) != 0;
    const bool shift = (keysym.mod & KMOD_SHIFT) != 0;
    switch (keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Char(keys::Enter);
        case SDLK_ESCAPE:
            return Key::Char(keys::Esc);
        case SDLK_BACKSPACE:
            return Key::Char(keys::Backspace);
        case SDLK_TAB:
            return shift ? Scan(keys::ShiftTab) : Key::Char(keys::Tab);
        case SDLK_UP:
            return Scan(keys::Up);
        case SDLK_DOWN:
            return Scan(keys::Down);
        case SDLK_LEFT:
            return Scan(keys::Left);
        case SDLK_RIGHT:
            return Scan(keys::Right);
        case SDLK_HOME:
            return Scan(keys::Home);
        case SDLK_END:
            return Scan(keys::End);
        case SDLK_PAGEUP:
            return Scan(keys::PgUp);
        case SDLK_PAGEDOWN:
            return Scan(keys::PgDn);
        case SDLK_INSERT:
            return Scan(keys::Insert);
        case SDLK_DELETE:
            return Scan(keys::Delete);
        case SDLK_F11:
            return Scan(keys::F11);
        case SDLK_F12:
            return Scan(keys::F12);
        default:
            break;
    }
    if (keysym.sym >= SDLK_F1 && keysym.sym <= SDLK_F10) {
        return Scan(static_cast<std::uint8_t>(keys::F1 + (keysym.sym - SDLK_F1)));
    }
    if (!numLock) {
        switch (keysym.sym) {
            case SDLK_KP_8:
                return Scan(keys::Up);
            case SDLK_KP_2:
                return Scan(keys::Down);
            case SDLK_KP_4:
                return Scan(keys::Left);
            case SDLK_KP_6:
                return Scan(keys::Right);
            case SDLK_KP_7:
                return Scan(keys::Home);
            case SDLK_KP_1:
                return Scan(keys::End);
            case SDLK_KP_9:
                return Scan(keys::PgUp);
            case SDLK_KP_3:
                return Scan(keys::PgDn);
            case SDLK_KP_0:
                return Scan(keys::Insert);
            case SDLK_KP_PERIOD:
                return Scan(keys::Delete);
            default:
                break;
        }
    }
    // Ctrl with a letter gives its control character, as on a PC; text input stays silent then.
    if ((keysym.mod & KMOD_CTRL) != 0 && keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) {
        return Key::Char(static_cast<std::uint8_t>(keysym.sym - SDLK_a + 1));
    }
    return std::nullopt;
}

// The keys of a text-input event's UTF-8 text, one per character; bytes that are no UTF-8 are
// dropped.
void PushTypedText(std::string_view text, KeyQueue& keys) {
    while (!text.empty()) {
        const Utf8Sequence seq = DecodeUtf8(text);
        if (seq.status == Utf8Sequence::Status::Ok) keys.Push(KeyForCharacter(seq.cp));
        text.remove_prefix(seq.length);
    }
}

}  // namespace

struct WindowBackend::Impl final : LiveScreen {
    SdlApi sdl;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    PixelFrames frames;

    SDL_AudioDeviceID audio = 0;
    bool audioTried = false;
    std::vector<Sint16> beepSamples;
    Clock::time_point flashUntil{};
    bool flashShown = false;

    LivePacing pacing;
    bool closed = false;
    bool exposed = false;

    explicit Impl(const char* library) : sdl(LoadSdl(library)) {
        int started;
        {
            QuietStderr quiet;
            started = sdl.Init(SDL_INIT_VIDEO);
        }
        if (started != 0) throw SdlFailure(sdl, "cannot start SDL video");
        if (InvisibleDriver(sdl.GetCurrentVideoDriver())) {
            sdl.Quit();
            throw std::runtime_error("no display to open a window on");
        }
        try {
            Open();
        } catch (...) {
            Close();
            throw;
        }
    }

    ~Impl() { Close(); }

    void Open() {
        sdl.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        int scale = 1;
        SDL_Rect usable;
        if (sdl.GetDisplayUsableBounds(0, &usable) == 0) scale = WindowScale(usable.w, usable.h);
        window = sdl.CreateWindow("HUEWARP v" HUEWARP_VERSION, SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, CanvasWidth * scale, CanvasHeight * scale,
                                  SDL_WINDOW_RESIZABLE);
        if (window == nullptr) throw SdlFailure(sdl, "cannot open a window");
        sdl.SetWindowMinimumSize(window, CanvasWidth / 2, CanvasHeight / 2);
        renderer = sdl.CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer == nullptr) renderer = sdl.CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (renderer == nullptr) throw SdlFailure(sdl, "cannot draw in the window");
        sdl.StartTextInput();
    }

    void Close() {
        if (audio != 0) sdl.CloseAudioDevice(audio);
        if (texture != nullptr) sdl.DestroyTexture(texture);
        if (renderer != nullptr) sdl.DestroyRenderer(renderer);
        if (window != nullptr) sdl.DestroyWindow(window);
        audio = 0;
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
        sdl.Quit();
    }

    void Present(const Machine& machine) {
        const auto now = Clock::now();
        const bool changed = frames.Render(machine, now);
        // An unchanged picture (a poll loop waiting for a key) is not sent again.
        const bool flash = now < flashUntil;
        if (!exposed && flash == flashShown && !changed) return;
        const ScreenImage& image = frames.Image();
        if (texture == nullptr || textureWidth != image.Width || textureHeight != image.Height) {
            if (texture != nullptr) sdl.DestroyTexture(texture);
            texture = sdl.CreateTexture(renderer, SDL_PIXELFORMAT_RGB24,
                                        SDL_TEXTUREACCESS_STREAMING, image.Width, image.Height);
            if (texture == nullptr) throw SdlFailure(sdl, "cannot draw in the window");
            textureWidth = image.Width;
            textureHeight = image.Height;
        }
        sdl.UpdateTexture(texture, nullptr, image.Rgb.data(), image.Width * 3);
        if (flash) {
            sdl.SetRenderDrawColor(renderer, FlashColour.r, FlashColour.g, FlashColour.b, 255);
        } else {
            sdl.SetRenderDrawColor(renderer, 0, 0, 0, 255);
        }
        sdl.RenderClear(renderer);
        const SDL_Rect target = CanvasRect();
        sdl.RenderCopy(renderer, texture, nullptr, &target);
        if (flash) DrawFlashBorder(target);
        sdl.RenderPresent(renderer);
        exposed = false;
        flashShown = flash;
        frames.Sent();
    }

    // The visual bell: the letterbox (cleared in the flash colour) and a band along the edge of
    // the canvas, where the border of the screen was.
    void DrawFlashBorder(const SDL_Rect& canvas) {
        const int band = std::max(1, FlashBorder * canvas.w / CanvasWidth);
        const SDL_Rect bands[] = {{canvas.x, canvas.y, canvas.w, band},
                                  {canvas.x, canvas.y + canvas.h - band, canvas.w, band},
                                  {canvas.x, canvas.y, band, canvas.h},
                                  {canvas.x + canvas.w - band, canvas.y, band, canvas.h}};
        sdl.RenderFillRects(renderer, bands, 4);
    }

    // The canvas at the largest whole scale that fits, centred; a window smaller than one
    // canvas gets the canvas shrunk to fit, still 4:3.
    SDL_Rect CanvasRect() const {
        int w = CanvasWidth, h = CanvasHeight;
        sdl.GetRendererOutputSize(renderer, &w, &h);
        const int scale = std::min(w / CanvasWidth, h / CanvasHeight);
        int cw, ch;
        if (scale >= 1) {
            cw = CanvasWidth * scale;
            ch = CanvasHeight * scale;
        } else if (w * 3 <= h * 4) {
            cw = w;
            ch = w * 3 / 4;
        } else {
            ch = h;
            cw = h * 4 / 3;
        }
        return SDL_Rect{(w - cw) / 2, (h - ch) / 2, cw, ch};
    }

    void Handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:
                closed = true;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    exposed = true;
                }
                break;
            case SDL_TEXTINPUT:
                PushTypedText(event.text.text, pacing.Keys());
                break;
            case SDL_KEYDOWN:
                if (auto key = MapKeyDown(event.key.keysym)) pacing.Keys().Push(*key);
                break;
            default:
                break;
        }
    }

    void Pump() {
        SDL_Event event;
        while (sdl.PollEvent(&event)) Handle(event);
    }

    void ThrowIfClosed() const {
        if (closed) throw HostClosed();
    }

    Key WaitKey(const Machine& machine) {
        Pump();
        ThrowIfClosed();
        Present(machine);
        for (;;) {
            if (auto key = pacing.Keys().Pop()) return *key;
            auto now = Clock::now();
            auto next = frames.NextBlinkChange(now);
            if (flashShown) next = std::min(next, flashUntil);
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
            SDL_Event event;
            if (sdl.WaitEventTimeout(&event,
                                     static_cast<int>(std::max<long long>(1, wait.count()) + 1))) {
                Handle(event);
                Pump();
            }
            ThrowIfClosed();
            now = Clock::now();
            if (exposed || now >= next) Present(machine);
        }
    }

    // ---- LiveScreen ----
    void CheckClosed() override { ThrowIfClosed(); }
    void TakeInput() override {
        Pump();
        ThrowIfClosed();
    }
    bool ShowDue(Clock::time_point now) const override { return exposed || frames.Due(now); }
    void Show(const Machine& machine) override { Present(machine); }
    Clock::time_point NextFrame() const override { return frames.NextFrame(); }
    void WaitUntil(Clock::time_point until) override { std::this_thread::sleep_until(until); }

    void Beep() {
        if (!audioTried) OpenAudio();
        if (audio == 0) {
            // Shown by the next frame: a refused key is followed by a wait for the next one.
            flashUntil = Clock::now() + FlashTime;
            return;
        }
        // Beeps asked for faster than they sound are not stacked up.
        if (sdl.GetQueuedAudioSize(audio) > beepSamples.size() * sizeof(Sint16) / 2) return;
        sdl.QueueAudio(audio, beepSamples.data(),
                       static_cast<Uint32>(beepSamples.size() * sizeof(Sint16)));
    }

    // Sound is opened at the first beep; without a sound device Beep flashes the screen
    // instead.
    void OpenAudio() {
        audioTried = true;
        QuietStderr quiet;
        if (sdl.InitSubSystem(SDL_INIT_AUDIO) == 0) {
            SDL_AudioSpec want{};
            want.freq = AudioRate;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples = 512;
            SDL_AudioSpec have{};
            audio = sdl.OpenAudioDevice(nullptr, 0, &want, &have, 0);
        }
        if (audio == 0) return;
        beepSamples.resize(AudioRate * BeepMs / 1000);
        const int halfWave = AudioRate / BeepHz / 2;
        for (std::size_t i = 0; i < beepSamples.size(); ++i) {
            beepSamples[i] = (static_cast<int>(i) / halfWave) % 2 == 0 ? BeepLevel : -BeepLevel;
        }
        sdl.PauseAudioDevice(audio, 0);
    }
};

WindowBackend::WindowBackend(const char* sdlLibrary) : impl_(std::make_unique<Impl>(sdlLibrary)) {}
WindowBackend::~WindowBackend() = default;

Key WindowBackend::WaitKey(Machine& machine) {
    return impl_->WaitKey(machine);
}
std::optional<Key> WindowBackend::PollKey(Machine& machine) {
    return impl_->pacing.PollKey(*impl_, machine);
}
void WindowBackend::Beep() {
    impl_->Beep();
}
void WindowBackend::PaceCellWrite(Machine& machine) {
    impl_->pacing.PaceCellWrite(*impl_, machine);
}
void WindowBackend::PaceWork(Machine& machine, std::chrono::microseconds share) {
    impl_->pacing.PaceWork(*impl_, machine, share);
}
void WindowBackend::Refresh(Machine& machine) {
    impl_->Pump();
    impl_->Present(machine);
}

}  // namespace host
