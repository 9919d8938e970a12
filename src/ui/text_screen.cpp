/*
 * Draws the text screen's pieces: frames, centred lines, boxed messages, blank bands and the
 * title. DrawFrame is the core and paints the border and interior cell by cell through
 * DrawOneFrame. ClearBand, ShowBoxedMessage and ShowTitleScreen are built on DrawFrame. Centred
 * lines pass through ShortenedInTheMiddle first so they stay on one row.
 */
#include "ui/text_screen.h"

#include <algorithm>
#include <string>

#include "huewarp_version.h"

namespace ui {

namespace {
struct FrameChars {
    std::uint8_t topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight;
};
constexpr FrameChars Single{0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};
constexpr FrameChars Double{0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC};

// l..r by t..b is the interior, and the border goes one cell outside it on every side. Every
// interior cell is overwritten with a blank in the same attribute.
void DrawOneFrame(host::Machine& m, int l, int t, int r, int b, const FrameChars& f,
                  std::uint8_t attr) {
    auto put = [&](int row, int col, std::uint8_t ch) {
        m.PokeCell(row, col, host::Cell{ch, attr});
    };
    put(t - 1, l - 1, f.topLeft);
    for (int c = l; c <= r; ++c) put(t - 1, c, f.horizontal);
    put(t - 1, r + 1, f.topRight);
    for (int row = t; row <= b; ++row) {
        put(row, l - 1, f.vertical);
        for (int c = l; c <= r; ++c) put(row, c, ' ');
        put(row, r + 1, f.vertical);
    }
    put(b + 1, l - 1, f.bottomLeft);
    for (int c = l; c <= r; ++c) put(b + 1, c, f.horizontal);
    put(b + 1, r + 1, f.bottomRight);
}
}  // namespace

void PrintAt(host::Machine& m, int row, int col, std::string_view text) {
    m.Locate(row, col);
    m.Print(text);
}

std::string ShortenedInTheMiddle(std::string_view text, std::size_t width) {
    if (text.size() <= width) return std::string(text);
    if (width == 0) return {};
    // One column goes to '~' and the head gets the larger half: width 6 of "ABCDEFGHIJ" keeps 3
    // and 2, giving "ABC~IJ".
    const std::size_t kept = width - 1;
    const std::size_t head = (kept + 1) / 2;
    const std::size_t tail = kept - head;
    return std::string(text.substr(0, head)) + '~' + std::string(text.substr(text.size() - tail));
}

void PrintCentred(host::Machine& m, std::string_view whole, int row, int colour) {
    // A long name in the line would otherwise wrap onto the rows below, over the next heading.
    const std::string shortened = ShortenedInTheMiddle(whole, CentredWidth);
    const std::string_view text = shortened;
    m.SetColour(colour);
    m.Locate(row, 40 - static_cast<int>(text.size()) / 2);
    m.Print(text);
    m.NewLine();
}

void ShowBoxedMessage(host::Machine& m, std::string_view text, int row, int colour) {
    m.SetColour(colour);
    const std::string framed = " " + std::string(text) + " ";
    // The interior is exactly the padded text on one row, so the border lands one column either
    // side of it.
    const int first = 40 - static_cast<int>(framed.size()) / 2;
    const int last = first + static_cast<int>(framed.size()) - 1;
    DrawFrame(m, first, row, last, row, 1, true, 7, 0);
    PrintAt(m, row, first, framed);
}

void ClearBand(host::Machine& m, int top, int bottom) {
    // Black on black, so the border along columns 1 and 80 is as blank to the eye as the interior.
    DrawFrame(m, 2, top, 79, bottom, 2, false, 0, 0);
}

void DrawFrame(host::Machine& m, int left, int top, int right, int bottom, int style, bool zoom,
               int foreground, int background) {
    // Foreground bits 0-3 give the character colour, and its bit 16 sets 128. Background 0-7 fills
    // the bits above the foreground.
    const auto attr = static_cast<std::uint8_t>((background & 7) * 16 + (foreground & 15) +
                                                ((foreground & 16) ? 128 : 0));
    const FrameChars& chars = style == 2 ? Double : Single;
    // Unpaced, the steps would be drawn over one another before anyone could see them: the
    // last one alone leaves the same screen.
    if (!zoom || !m.Pacing()) {
        DrawOneFrame(m, left, top, right, bottom, chars, attr);
        return;
    }
    // Grow from the middle, three columns and one row per step on each side.
    const int hw = (right - left) / 2, hh = (bottom - top) / 2;
    // Starts at the centre and widens to the edges: for left 2 and right 78, hw is 38, so l and r
    // start at 40 and need 13 passes to reach both sides.
    int l = left + hw, r = right - hw, t = top + hh, b = bottom - hh;
    do {
        l = std::max(l - 3, left);
        r = std::min(r + 3, right);
        if (t != top) --t;
        if (b != bottom) ++b;
        DrawOneFrame(m, l, t, r, b, chars, attr);
    } while (l != left || r != right || t != top || b != bottom);
}

void ShowTitleScreen(host::Machine& m) {
    DrawFrame(m, 2, 2, 78, 6, 2, true, 15, 0);
    PrintCentred(m, "HUEWARP v" HUEWARP_VERSION, 2, 10);
    PrintCentred(m, std::string(73, '\xCD'), 3, 7);
    PrintCentred(m, "GIF and 'Graphics Interchange Format' are trademarks (tm)", 5, 8);
    PrintCentred(m, "of CompuServe, Inc. an H&R Block Company", 6, 8);
}

}  // namespace ui
