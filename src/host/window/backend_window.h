// The machine in an SDL2 window: the text screen with the 8x16 font, both graphics modes
// through the colour registers, 4:3 at whole-number scales, blinking, a beep tone and the
// keyboard mapped to PC keys.
#pragma once
#include <memory>

#include "host/backend.h"

namespace host {

class WindowBackend : public Backend {
  public:
    // Throws std::runtime_error with SDL's reason when no display or window is available.
    WindowBackend();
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
