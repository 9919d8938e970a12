/*
 * Emulates the display adapter and the keyboard the program drives. It holds a text grid of
 * character/attribute cells, planar and linear pixel buffers, a colour table, and a cursor inside
 * a scrolling text window. In graphics modes text is drawn as glyphs and also noted in shadow_, so
 * RowText and DumpText can read characters back in every mode. Keys come from the key script first
 * and from the backend after it. HeadlessBackend's signal handlers only set a flag, which the next
 * key request turns into HostClosed.
 */
#include "host/machine.h"

#include <algorithm>
#include <csignal>
#include <iterator>

#include "host/cp437.h"
#include "host/font.h"
#include "host/host_exit.h"

namespace host {

namespace {
// Components are six-bit (0..63). Entry 6 has green 21 rather than 42, so it shows brown rather
// than dark yellow.
constexpr std::array<Rgb6, 16> StandardColours = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};
// A space in attribute 0x07, light grey on black: what text mode clears to.
constexpr Cell BlankCell{' ', 0x07};
}  // namespace

Rgb6 StandardColour(int index) {
    // index & 15 wraps any index into the 16 entries, so 17 gives entry 1.
    return StandardColours[index & 15];
}

namespace {

// The headless run's signals: the handler only notes the signal; the next key the program
// asks for ends the run. Installed while any headless backend exists.
volatile std::sig_atomic_t g_headlessInterrupt = 0;
// Counts live headless backends, so the first installs the handlers and the last restores the
// saved actions.
int g_headlessBackends = 0;
constexpr int HeadlessSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_savedActions[std::size(HeadlessSignals)];

void OnHeadlessSignal(int) {
    g_headlessInterrupt = 1;
}

}  // namespace

HeadlessBackend::HeadlessBackend(Adapter adapter) : adapter_(adapter) {
    // Only the first backend installs the handlers; a second install would overwrite
    // g_savedActions with the headless handler and lose the originals.
    if (g_headlessBackends++ > 0) return;
    // Clears any interrupt left over from an earlier headless run.
    g_headlessInterrupt = 0;
    for (std::size_t i = 0; i < std::size(HeadlessSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = OnHeadlessSignal;
        // sa_flags stays 0, so the handler is installed without SA_RESTART.
        sigemptyset(&action.sa_mask);
        ::sigaction(HeadlessSignals[i], &action, &g_savedActions[i]);
    }
}

HeadlessBackend::~HeadlessBackend() {
    if (--g_headlessBackends > 0) return;
    for (std::size_t i = 0; i < std::size(HeadlessSignals); ++i)
        ::sigaction(HeadlessSignals[i], &g_savedActions[i], nullptr);
}

Key HeadlessBackend::WaitKey(Machine& machine) {
    // A headless run has no keyboard, so reaching this point means the script is used up. A
    // pending signal is reported as HostClosed before that.
    CheckInterrupt(machine);
    throw ScriptExhausted();
}

void HeadlessBackend::CheckInterrupt(Machine&) {
    if (g_headlessInterrupt == 0) return;
    // The flag is cleared before throwing, so one signal ends exactly one key request.
    g_headlessInterrupt = 0;
    throw HostClosed();
}

Machine::Machine(Backend& backend)
    : backend_(backend),
      pacedCells_(backend.AdapterKind() != Adapter::Mono && backend.PacesCellWrites()) {
    cells_.fill(BlankCell);
    for (int i = 0; i < 16; ++i) dac_[i] = StandardColours[i];
}

bool Machine::SetMode(VideoMode mode) {
    // Graphics modes need a VGA adapter; without one the call fails and nothing changes.
    if (mode != VideoMode::Text && AdapterKind() != Adapter::Vga) return false;
    mode_ = mode;
    // The BIOS reloads the colour registers on every mode set.
    dac_.fill(Rgb6{});
    // Only the first 16 entries get standard colours; the rest stay black.
    for (int i = 0; i < 16; ++i) dac_[i] = StandardColours[i];
    // Text mode starts at colour 7 (light grey) and graphics modes at 15 (white).
    colour_ = mode == VideoMode::Text ? 7 : 15;
    // The window is reset to the new mode's full height before clearing, because ClearScreen puts
    // the cursor at windowTop_.
    windowTop_ = 1;
    windowBottom_ = GridRows();
    ClearScreen();
    backend_.Refresh(*this);
    return true;
}

void Machine::ClearScreen() {
    switch (mode_) {
        case VideoMode::Text:
            cells_.fill(BlankCell);
            break;
        case VideoMode::Planar640x480:
            planar_.fill(0);
            break;
        case VideoMode::Linear320x200:
            linear_.fill(0);
            break;
    }
    // Only the current mode's buffer was cleared above; shadow_ is cleared in every mode.
    shadow_.fill(0);
    cursorRow_ = windowTop_;
    cursorCol_ = 1;
}

// 30 rows of 16-pixel glyph cells in the planar mode, 25 rows of 8-pixel cells in the linear mode.
int Machine::GridRows() const {
    switch (mode_) {
        case VideoMode::Planar640x480:
            return 30;
        case VideoMode::Linear320x200:
            return 25;
        default:
            return TextRows;
    }
}

int Machine::GridCols() const {
    // The linear mode fits 40 columns of 8-pixel glyphs; the other modes use TextCols.
    return mode_ == VideoMode::Linear320x200 ? 40 : TextCols;
}

void Machine::Locate(int row, int col) {
    // Clamps to the grid, not to the text window: Locate(0, 999) puts the cursor at row 1, last
    // column.
    if (row < 1) row = 1;
    if (row > GridRows()) row = GridRows();
    if (col < 1) col = 1;
    if (col > GridCols()) col = GridCols();
    cursorRow_ = row;
    cursorCol_ = col;
}

void Machine::SetTextWindow(int top, int bottom) {
    if (top < 1) top = 1;
    if (bottom > GridRows()) bottom = GridRows();
    // A bottom above top is raised to top, so the window always has at least one row; the cursor
    // is sent to the window's first row.
    if (bottom < top) bottom = top;
    windowTop_ = top;
    windowBottom_ = bottom;
    cursorRow_ = top;
    cursorCol_ = 1;
}

void Machine::SetCursorShape(int startLine, int endLine) {
    cursorStart_ = startLine;
    cursorEnd_ = endLine;
}

std::uint8_t Machine::TextAttribute() const {
    // Bit 4 of colour_ becomes the blink bit 0x80, and the background bits stay 0: colour 20 gives
    // 0x84.
    return static_cast<std::uint8_t>((colour_ & 15) | ((colour_ & 16) ? 0x80 : 0));
}

void Machine::Print(std::string_view text) {
    for (char c : text) PutChar(static_cast<std::uint8_t>(c));
}

void Machine::PutChar(std::uint8_t ch) {
    // The wrap is taken when the next character comes, so a full row followed by a line end
    // moves down only once.
    if (cursorCol_ > GridCols()) NewLine();
    // Taken after the deferred wrap, so it is the row the character actually lands on.
    lastPrintedRow_ = cursorRow_;
    if (mode_ == VideoMode::Text) {
        cells_[(cursorRow_ - 1) * TextCols + (cursorCol_ - 1)] = Cell{ch, TextAttribute()};
    } else {
        DrawGlyph(cursorRow_, cursorCol_, ch);
    }
    ++cursorCol_;
}

void Machine::NewLine() {
    cursorCol_ = 1;
    // At the window's bottom row (or below it) the window scrolls up and the cursor stays on the
    // bottom row.
    if (cursorRow_ >= windowBottom_) {
        ScrollWindow();
        cursorRow_ = windowBottom_;
    } else {
        ++cursorRow_;
    }
}

void Machine::ScrollWindow() {
    const int cols = GridCols();
    if (mode_ == VideoMode::Text) {
        // Rows inside the window move up by one and the bottom row is blanked; rows outside the
        // window stay as they are.
        for (int r = windowTop_; r < windowBottom_; ++r)
            for (int c = 0; c < cols; ++c) cells_[(r - 1) * cols + c] = cells_[r * cols + c];
        for (int c = 0; c < cols; ++c) cells_[(windowBottom_ - 1) * cols + c] = BlankCell;
        return;
    }
    const int cellH = mode_ == VideoMode::Planar640x480 ? 16 : 8;
    const int width = mode_ == VideoMode::Planar640x480 ? PlanarWidth : LinearWidth;
    std::uint8_t* pixels = mode_ == VideoMode::Planar640x480 ? planar_.data() : linear_.data();
    // The window's pixel rows: in planar mode a window of rows 2..30 spans pixels 16 up to 480,
    // excluding 480.
    const int top = (windowTop_ - 1) * cellH, bottom = windowBottom_ * cellH;
    for (int y = top; y < bottom - cellH; ++y)
        std::copy_n(pixels + (y + cellH) * width, width, pixels + y * width);
    std::fill(pixels + (bottom - cellH) * width, pixels + bottom * width, 0);
    // shadow_ uses a row stride of 80 whatever GridCols is, as DrawGlyph and ShadowChar do.
    for (int r = windowTop_; r < windowBottom_; ++r)
        for (int c = 0; c < cols; ++c) shadow_[(r - 1) * 80 + c] = shadow_[r * 80 + c];
    for (int c = 0; c < cols; ++c) shadow_[(windowBottom_ - 1) * 80 + c] = 0;
}

void Machine::DrawGlyph(int row, int col, std::uint8_t ch) {
    shadow_[(row - 1) * 80 + (col - 1)] = static_cast<char>(ch);
    if (mode_ == VideoMode::Planar640x480) {
        const std::uint8_t* glyph = Glyph8x16(ch);
        // Planar pixels take the low four bits of colour_, linear pixels the low eight.
        const std::uint8_t fg = colour_ & 15;
        for (int y = 0; y < 16; ++y) {
            std::uint8_t* line = &planar_[((row - 1) * 16 + y) * PlanarWidth + (col - 1) * 8];
            // Bit 7 is the leftmost pixel. Background pixels are written as 0, so a glyph replaces
            // whatever was under it.
            for (int x = 0; x < 8; ++x) line[x] = (glyph[y] & (0x80 >> x)) ? fg : 0;
        }
    } else {
        const std::uint8_t* glyph = Glyph8x8(ch);
        const std::uint8_t fg = colour_ & 255;
        for (int y = 0; y < 8; ++y) {
            std::uint8_t* line = &linear_[((row - 1) * 8 + y) * LinearWidth + (col - 1) * 8];
            for (int x = 0; x < 8; ++x) line[x] = (glyph[y] & (0x80 >> x)) ? fg : 0;
        }
    }
}

Cell Machine::CellAt(int row, int col) const {
    // Expects 1-based coordinates inside the text grid; none are checked here.
    return cells_[(row - 1) * TextCols + (col - 1)];
}

void Machine::PaceCellWrite() {
    if (pacedCells_) backend_.PaceCellWrite(*this);
}

void Machine::SetAttribute(int row, int col, std::uint8_t attr) {
    // Positions outside the text grid are ignored.
    if (row < 1 || row > TextRows || col < 1 || col > TextCols) return;
    cells_[(row - 1) * TextCols + (col - 1)].Attr = attr;
}

void Machine::LoadLinear(const std::uint8_t* picture) {
    // Copies LinearSize bytes from picture. The shadow is cleared because the picture replaces any
    // text drawn before.
    std::copy_n(picture, LinearSize, linear_.data());
    shadow_.fill(0);
}

char Machine::ShadowChar(int row, int col) const {
    return shadow_[(row - 1) * 80 + (col - 1)];
}

void Machine::SetDac(int index, Rgb6 rgb) {
    // The index wraps modulo 256 and each component is cut to six bits, so a component of 64
    // becomes 0.
    dac_[index & 255] =
        Rgb6{static_cast<std::uint8_t>(rgb.R & 63), static_cast<std::uint8_t>(rgb.G & 63),
             static_cast<std::uint8_t>(rgb.B & 63)};
}

Key Machine::WaitKey() {
    // A pending interrupt is checked first, and script keys come before the backend's.
    backend_.CheckInterrupt(*this);
    if (auto key = script_.Take()) return *key;
    return backend_.WaitKey(*this);
}

std::optional<Key> Machine::PollKey() {
    backend_.CheckInterrupt(*this);
    // While the script has entries, polls answer from it alone, even when Poll holds a key back,
    // and the backend is not read.
    if (!script_.Empty()) return script_.Poll();
    return backend_.PollKey(*this);
}

// Echoes typed characters at the cursor. Extended keys are ignored and NoGlyph beeps; Backspace
// erases one character, Esc erases all, Enter ends the line and moves to a new one. onFirstKey
// runs once, after the first key arrives and before that key is handled.
std::string Machine::ReadLine(const std::function<void()>& onFirstKey) {
    std::string text;
    const bool wasVisible = cursorVisible_;
    cursorVisible_ = true;
    const int startCol = cursorCol_;
    for (bool first = true;; first = false) {
        const Key key = WaitKey();
        if (first && onFirstKey) {
            // The note goes without moving the line being typed.
            const int row = cursorRow_, col = cursorCol_, colour = colour_;
            onFirstKey();
            cursorRow_ = row;
            cursorCol_ = col;
            colour_ = colour;
        }
        if (key == Key::NoGlyph()) {
            Beep();
            continue;
        }
        if (key.Extended) continue;
        if (key.Code == keys::Enter) break;
        if (key.Code == keys::Backspace) {
            if (!text.empty()) {
                text.pop_back();
                --cursorCol_;
                // Steps back, overwrites with a space, then steps back again because PutChar
                // advanced the cursor.
                PutChar(' ');
                --cursorCol_;
            }
        } else if (key.Code == keys::Esc) {
            cursorCol_ = startCol;
            // Overwrites each typed character with a space, then returns to the start column.
            for (std::size_t i = 0; i < text.size(); ++i) PutChar(' ');
            cursorCol_ = startCol;
            text.clear();
        } else if (key.Code >= 32 && cursorCol_ < GridCols()) {
            // Characters below 32 are dropped, and input stops one column short of the grid's
            // edge, so typing never takes PutChar's deferred wrap.
            text += static_cast<char>(key.Code);
            PutChar(key.Code);
        }
    }
    cursorVisible_ = wasVisible;
    // The line always ends with a new line, so the next output starts on the following row.
    NewLine();
    return text;
}

void Machine::Beep() {
    // beeps_ counts every beep as well as passing it to the backend.
    ++beeps_;
    backend_.Beep();
}

std::string Machine::RowText(int row) const {
    std::string line;
    for (int col = 1; col <= GridCols(); ++col) {
        std::uint8_t ch = static_cast<std::uint8_t>(ShadowChar(row, col));
        if (mode_ == VideoMode::Text) {
            // A cell drawn in its own background colour shows nothing (the blanked bands).
            const Cell cell = CellAt(row, col);
            // Attribute 0x11 (blue on blue) reads as a space. The background uses bits 4..6 only,
            // so the blink bit makes no difference.
            ch = (cell.Attr & 0x0F) == ((cell.Attr >> 4) & 0x07) ? ' ' : cell.Ch;
        }
        AppendUtf8(line, Cp437ToUnicode(ch));
    }
    return line;
}

std::string Machine::DumpText() const {
    std::string out;
    // Every row of the current mode's grid, each followed by a newline.
    for (int row = 1; row <= GridRows(); ++row) {
        out += RowText(row);
        out += '\n';
    }
    return out;
}

}  // namespace host
