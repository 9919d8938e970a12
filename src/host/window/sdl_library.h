// SDL2 opened at run time by the window backend alone: the executable does not link it, so
// runs in the terminal or headless never map SDL2 and its ~50 libraries. Only the window's own
// sources include this (it needs SDL's headers).
#pragma once
#include <SDL.h>

#include "host/window/backend_window.h"

namespace host {

// clang-format off
#define HUEWARP_SDL_FUNCTIONS(X)                                                              \
    X(Init) X(InitSubSystem) X(Quit) X(GetError) X(GetCurrentVideoDriver) X(SetHint)          \
    X(GetDisplayUsableBounds) X(CreateWindow) X(SetWindowMinimumSize) X(DestroyWindow)        \
    X(CreateRenderer) X(DestroyRenderer) X(GetRendererOutputSize) X(SetRenderDrawColor)       \
    X(RenderClear) X(RenderCopy) X(RenderFillRects) X(RenderPresent) X(CreateTexture)         \
    X(DestroyTexture) X(UpdateTexture) X(StartTextInput) X(PollEvent) X(WaitEventTimeout)     \
    X(Delay) X(OpenAudioDevice) X(CloseAudioDevice) X(PauseAudioDevice) X(QueueAudio)         \
    X(GetQueuedAudioSize)
// clang-format on

// The SDL functions the window uses, each member named as the function without "SDL_".
struct SdlApi {
#define HUEWARP_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    HUEWARP_SDL_FUNCTIONS(HUEWARP_SDL_MEMBER)
#undef HUEWARP_SDL_MEMBER
};

// Loads the library (tests name one that does not exist) and every function of SdlApi. It
// stays loaded for the rest of the process: SDL keeps threads and handlers of its own.
// Throws SdlMissing.
SdlApi LoadSdl(const char* library = SdlLibrary);

}  // namespace host
