// The emulated PC the program is written against: an 80x25 text screen of code-page-437
// cells, a 640x480 16-colour mode, a 320x200 256-colour mode, 256 colour registers, a keyboard
// and a beeper. Everything the program shows is readable here, so tests need no window.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/backend.h"
#include "host/key.h"
#include "host/key_script.h"

namespace host {

enum class VideoMode { Text, Planar640x480, Linear320x200 };

struct Cell {
    std::uint8_t Ch = ' ';
    std::uint8_t Attr = 0;
    friend bool operator==(Cell, Cell) = default;
};

struct Rgb6 {
    std::uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(Rgb6, Rgb6) = default;
};

class Machine {
  public:
    static constexpr int TextRows = 25;
    static constexpr int TextCols = 80;
    static constexpr int PlanarWidth = 640;
    static constexpr int PlanarHeight = 480;
    static constexpr int LinearWidth = 320;
    static constexpr int LinearHeight = 200;
    static constexpr int LinearSize = LinearWidth * LinearHeight;

    explicit Machine(Backend& backend);

    Adapter AdapterKind() const { return backend_.AdapterKind(); }
    Backend& GetBackend() { return backend_; }

    // ---- Modes ----
    // Switches mode and clears its memory. The 256-colour switch fails (returns false and
    // changes nothing) on adapters without it; so does any graphics switch on a mono adapter.
    bool SetMode(VideoMode mode);
    VideoMode Mode() const { return mode_; }
    // Clears the screen of the current mode (cells, pixels, shadow text) and homes the cursor.
    void ClearScreen();

    // ---- Text output through the cursor (menus, prompts) ----
    // Rows and columns count from 1 in the grid of the current mode: 80x25 in text mode,
    // 80x30 in the 640x480 mode, 40x25 in the 320x200 mode.
    int GridRows() const;
    int GridCols() const;
    void SetColour(int colour) {
        colour_ = colour;
    }  // text: 0-31 (16 added = blink); graphics: register
    int Colour() const { return colour_; }
    void Locate(int row, int col);
    int CursorRow() const { return cursorRow_; }
    int CursorCol() const { return cursorCol_; }
    // The row of the character printed last: the line a prompt's cursor stands for, even after
    // a centred line moved the cursor on to the next row.
    int LastPrintedRow() const { return lastPrintedRow_; }
    void Print(std::string_view text);  // printing past the last column wraps
    void NewLine();                     // the last row of the text window scrolls it
    void SetTextWindow(int top, int bottom);
    int WindowTop() const { return windowTop_; }
    int WindowBottom() const { return windowBottom_; }
    void SetCursorVisible(bool visible) { cursorVisible_ = visible; }
    bool CursorVisible() const { return cursorVisible_; }
    void SetCursorShape(int startLine, int endLine);
    int CursorStartLine() const { return cursorStart_; }
    int CursorEndLine() const { return cursorEnd_; }

    // ---- Direct text-memory access (frames) ----
    Cell CellAt(int row, int col) const;  // text mode, 1-based
    // Paced like the retrace on colour adapters. Inline: a frame is thousands of these.
    void PokeCell(int row, int col, Cell cell) {
        if (row < 1 || row > TextRows || col < 1 || col > TextCols) return;
        if (pacing_) PaceCellWrite();
        cells_[(row - 1) * TextCols + (col - 1)] = cell;
    }
    // Changes only the attribute byte of a cell, at once (the file picker's highlight bar).
    void SetAttribute(int row, int col, std::uint8_t attr);
    void SetPacing(bool on) { pacing_ = on; }
    // Whether drawing is paced for a person to watch (off with --no-delay and headless).
    bool Pacing() const { return pacing_; }
    // A row of a rendering is done that should take share of the time it is watched (paced
    // like the zoom: not when pacing is off).
    void PaceWork(std::chrono::microseconds share) {
        if (pacing_) backend_.PaceWork(*this, share);
    }

    // ---- Graphics memory ----
    std::uint8_t* Linear() { return linear_.data(); }
    const std::uint8_t* Linear() const { return linear_.data(); }
    // Copies a whole 320x200 picture into the 256-colour memory. It covers every text cell, so
    // the text printed there before is gone from the shadow grid too.
    void LoadLinear(const std::uint8_t* picture);
    std::uint8_t PlanarPixel(int x, int y) const { return planar_[y * PlanarWidth + x]; }
    void SetPlanarPixel(int x, int y, std::uint8_t colour) {
        planar_[y * PlanarWidth + x] = colour & 15;
    }
    const std::uint8_t* Planar() const { return planar_.data(); }
    // Characters last printed in a graphics mode, for reading prompts without pixels.
    char ShadowChar(int row, int col) const;

    // ---- Colour registers ----
    void SetDac(int index, Rgb6 rgb);
    Rgb6 Dac(int index) const { return dac_[index & 255]; }

    // ---- Keyboard ----
    Key WaitKey();
    std::optional<Key> PollKey();
    // Reads a line at the cursor with echo; Backspace erases, Enter ends. The line stays on
    // its row: typing stops at the last column. `onFirstKey`, when given, runs once the first
    // key has arrived, before it is taken (a note shown until the next key goes then).
    std::string ReadLine(const std::function<void()>& onFirstKey = {});
    // Keys typed ahead (a key script); they come before the backend's own keyboard.
    void TypeAhead(const KeyScript& script) { script_.Append(script); }
    void TypeAhead(KeyScript&& script) { script_.Append(std::move(script)); }
    bool TypeAheadEmpty() const { return script_.Empty(); }

    // ---- Beeper ----
    void Beep();
    int BeepCount() const { return beeps_; }

    // The screen as UTF-8 text: one line per row of the current grid, 0 and cells drawn in their
    // background colour shown as blanks.
    std::string DumpText() const;
    // A line of the current grid as UTF-8 (1-based row), for tests.
    std::string RowText(int row) const;

  private:
    void PaceCellWrite();
    void PutChar(std::uint8_t ch);
    void DrawGlyph(int row, int col, std::uint8_t ch);
    void ScrollWindow();
    std::uint8_t TextAttribute() const;

    Backend& backend_;
    KeyScript script_;
    VideoMode mode_ = VideoMode::Text;
    std::array<Cell, TextRows * TextCols> cells_{};
    std::array<std::uint8_t, PlanarWidth * PlanarHeight> planar_{};
    std::array<std::uint8_t, LinearSize> linear_{};
    std::array<char, 30 * 80> shadow_{};
    std::array<Rgb6, 256> dac_{};
    int colour_ = 7;
    int cursorRow_ = 1, cursorCol_ = 1;
    int lastPrintedRow_ = 1;
    int windowTop_ = 1, windowBottom_ = TextRows;
    bool cursorVisible_ = false;
    int cursorStart_ = 13, cursorEnd_ = 14;  // the underline of a 16-line text cell
    bool pacing_ = true;
    // The adapter waits for the retrace at a cell write and the backend shows that wait.
    bool pacedCells_ = false;
    int beeps_ = 0;
};

// The 16 text colours as 6-bit components (black, blue, green, cyan, red, magenta, brown,
// light grey, dark grey, ... white), also the colour registers 0-15 after a mode switch.
Rgb6 StandardColour(int index);

}  // namespace host
