// The machine in an SDL2 window: the text screen with the 8x16 font, both graphics modes
// through the colour registers, 4:3 at whole-number scales, blinking, a beep tone and the
// keyboard mapped to PC keys.
#pragma once
#include <memory>
#include <stdexcept>

#include "host/backend.h"

namespace host {

// The shared library of Debian's libsdl2-2.0-0, found by the system's loader as a linked
// library would be (its usual directories, never the current one).
inline constexpr char SdlLibrary[] = "libSDL2-2.0.so.0";
inline constexpr char SdlPackage[] = "libsdl2-2.0-0";

// SDL2 could not be loaded (missing, or too old to have a function the window uses); what()
// is one line naming the Debian package.
class SdlMissing : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class WindowBackend : public Backend {
  public:
    // Loads SDL2 (see sdl_library.h; tests pass a library that does not exist). Throws
    // SdlMissing when it cannot be loaded, std::runtime_error with SDL's reason when no
    // display or window is available.
    explicit WindowBackend(const char* sdlLibrary = SdlLibrary);
    ~WindowBackend() override;
    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;

    Adapter AdapterKind() const override { return Adapter::Vga; }
    Key WaitKey(Machine& machine) override;
    std::optional<Key> PollKey(Machine& machine) override;
    void Beep() override;
    void PaceCellWrite(Machine& machine) override;
    void PaceWork(Machine& machine, std::chrono::microseconds share) override;
    void Refresh(Machine& machine) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
