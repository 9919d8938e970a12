/*
 * Tests how app::MakeBackend chooses a display backend from HostOptions, whether standard input
 * and output are a terminal, and an SDL library name. Each test checks SdlMapped to see whether
 * any libSDL2 was loaded into the process. StdioSwap points standard input and output at /dev/null
 * or at a PseudoTerminal's slave for the length of one MakeBackend call, so the choice sees no
 * terminal or an 80x25 one. Failures must come back as a null backend with a one-line error;
 * choices that succeed may leave a one-line note.
 */
#include "app/backend_select.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/run.h"
#include "host/dos_files.h"
#include "host/machine.h"
#include "host/terminal/backend_terminal.h"
#include "support/scenario.h"
#include "ui/session.h"

namespace {

using testing_support::ScopedChdir;
using testing_support::TempDir;

// A library name no machine has: the window backend meets it as a machine without SDL2 would.
constexpr char NoSdl[] = "libhuewarp-test-absent-sdl.so.0";

// Reads the whole process's memory map, so it reports SDL2 loaded by any code in the process, not
// just the backend under test.
bool SdlMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libSDL2") != std::string::npos) return true;
    }
    return false;
}

app::HostOptions OptionsFor(app::Display display) {
    app::HostOptions options;
    options.Display = display;
    return options;
}

// Puts fd in the place of standard input and output for the lifetime of the object (nothing
// may print to stdout meanwhile: assertions come after).
class StdioSwap {
  public:
    // The original descriptors are duplicated before dup2 replaces them, so the destructor can put
    // them back. Copying is deleted because two objects would close the same saved descriptors
    // twice.
    explicit StdioSwap(int fd) : in_(::dup(STDIN_FILENO)), out_(::dup(STDOUT_FILENO)) {
        ::dup2(fd, STDIN_FILENO);
        ::dup2(fd, STDOUT_FILENO);
    }
    ~StdioSwap() {
        ::dup2(in_, STDIN_FILENO);
        ::dup2(out_, STDOUT_FILENO);
        ::close(in_);
        ::close(out_);
    }
    StdioSwap(const StdioSwap&) = delete;
    StdioSwap& operator=(const StdioSwap&) = delete;

  private:
    int in_;
    int out_;
};

// A pseudo-terminal of 80x25 whose output is read away, so that the terminal backend never
// waits for a reader.
class PseudoTerminal {
  public:
    // If posix_openpt, grantpt or unlockpt fails, slave_ stays -1 and no reader starts; callers
    // check Slave() for this. The size is set on the slave so a backend that asks the terminal its
    // size gets 25 rows of 80 columns.
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        if (slave_ >= 0) ::ioctl(slave_, TIOCSWINSZ, &size);
        // Drains the master until read returns 0 or an error, so writes to the slave never stall
        // on a full pseudo-terminal buffer.
        reader_ = std::thread([fd = master_] {
            char buffer[4096];
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
        });
    }
    // Closing the slave first ends the reader's read loop, so the join can return; the master is
    // closed only after the thread that reads it has stopped.
    ~PseudoTerminal() {
        if (slave_ >= 0) ::close(slave_);  // the reader then sees the end
        if (reader_.joinable()) reader_.join();
        if (master_ >= 0) ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    int Slave() const { return slave_; }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::thread reader_;
};

// The headless path must build without loading SDL, keep the requested adapter, give no note, and
// run a session until its input runs out with the title text on screen.
TEST(BackendSelect, HeadlessRunReachesTheTitleWithoutLoadingSdl) {
    TempDir dir;
    testing_support::WriteEgaPlt(dir.Path());
    ScopedChdir inside(dir.Path());
    auto options = OptionsFor(app::Display::Headless);
    options.Adapter = host::Adapter::Colour;
    std::string error, note;
    auto backend = app::MakeBackend(options, error, note);
    ASSERT_NE(backend, nullptr) << error;
    EXPECT_NE(dynamic_cast<host::HeadlessBackend*>(backend.get()), nullptr);
    EXPECT_EQ(backend->AdapterKind(), host::Adapter::Colour);
    EXPECT_EQ(note, "");

    host::Machine machine(*backend);
    machine.SetPacing(false);
    host::DosFiles files;
    auto session = std::make_unique<ui::Session>(machine, files);
    auto colour = std::make_unique<steps::ColourRun>();
    EXPECT_EQ(app::RunToExit(*session, *colour), ui::ExitStatus::ScriptExhausted);
    EXPECT_NE(machine.DumpText().find("HUEWARP v4.0"), std::string::npos);
    EXPECT_FALSE(SdlMapped());
}

// With the window asked for, or with Auto and no terminal, a missing SDL library must give a null
// backend and one error line naming the package, the library tried and the option to use instead.
TEST(BackendSelect, WithoutSdlTheWindowFailsInOneLineNamingThePackage) {
    struct Case {
        const char* name;
        app::Display display;
        const char* suggestion;
    };
    const Case cases[] = {
        {"window asked for", app::Display::Window, "--display=terminal"},
        {"auto, no terminal", app::Display::Auto, "--display=headless"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error, note;
        std::unique_ptr<host::Backend> backend;
        {
            // Standard input and output are no terminal here, whatever runs the test.
            const int null = ::open("/dev/null", O_RDWR);
            ASSERT_GE(null, 0);
            // The swap holds its own duplicates, so null can be closed right after the call; the
            // block's end restores the real standard input and output.
            StdioSwap swap(null);
            backend = app::MakeBackend(OptionsFor(c.display), error, note, NoSdl);
            ::close(null);
        }
        EXPECT_EQ(backend, nullptr);
        EXPECT_NE(error.find(host::SdlPackage), std::string::npos) << error;
        EXPECT_NE(error.find(NoSdl), std::string::npos) << error;
        EXPECT_NE(error.find(c.suggestion), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(note, "");
    }
    EXPECT_FALSE(SdlMapped());
}

// On a terminal, Auto with no SDL and an explicit Terminal request must both give the terminal
// backend with no error, and neither may map SDL.
TEST(BackendSelect, OnATerminalNeitherAutoWithoutSdlNorTheTerminalLoadsSdl) {
    struct Case {
        const char* name;
        app::Display display;
        const char* sdlLibrary;
        bool packageNamed;  // the note says how to get the window
    };
    const Case cases[] = {
        {"auto without SDL2", app::Display::Auto, NoSdl, true},
        {"terminal asked for", app::Display::Terminal, host::SdlLibrary, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PseudoTerminal pty;
        ASSERT_GE(pty.Slave(), 0) << "no pseudo-terminal";
        std::string error, note;
        bool terminal = false;
        {
            // The backend is declared after the swap, so it is destroyed first, while standard
            // input and output still point at the pseudo-terminal.
            StdioSwap swap(pty.Slave());
            auto backend = app::MakeBackend(OptionsFor(c.display), error, note, c.sdlLibrary);
            terminal = dynamic_cast<host::TerminalBackend*>(backend.get()) != nullptr;
        }
        EXPECT_TRUE(terminal) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(note.find(host::SdlPackage) != std::string::npos, c.packageNamed) << note;
        EXPECT_EQ(note.find('\n'), std::string::npos) << note;
        EXPECT_FALSE(SdlMapped());
    }
}

// A library that loads but lacks SDL_Init must raise SdlMissing naming that function and the
// package, just as an absent library would.
TEST(BackendSelect, ALibraryWithoutSdlsFunctionsCountsAsMissingSdl) {
    // zlib is on every machine that runs the program (libpng needs it) and has no SDL_Init.
    try {
        host::WindowBackend window("libz.so.1");
        FAIL() << "a window opened on zlib";
    } catch (const host::SdlMissing& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("SDL_Init"), std::string::npos) << what;
        EXPECT_NE(what.find(host::SdlPackage), std::string::npos) << what;
    }
}

}  // namespace
