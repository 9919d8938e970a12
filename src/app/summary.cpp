#include "app/summary.h"

#include "formats/png_names.h"
#include "host/dos_names.h"
#include "steps/picture_import.h"

namespace app {

namespace {

// A word as the shell reads it back unchanged: as it is when it holds only characters no shell
// treats specially, else in single quotes (a quote inside as '\'').
std::string ShellWord(const std::string& word) {
    static constexpr std::string_view Plain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./:=+,@%";
    if (!word.empty() && word.find_first_not_of(Plain) == std::string::npos) return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

std::string Trimmed(const std::string& text) {
    // Blanks and the work band's frame around a line are not part of what it says.
    static constexpr const char* Edges[] = {" ", "\u2551", "\u2502"};
    std::string s = text;
    for (bool changed = true; changed;) {
        changed = false;
        for (const char* edge : Edges) {
            const std::string e = edge;
            if (s.size() >= e.size() && s.compare(0, e.size(), e) == 0) {
                s.erase(0, e.size());
                changed = true;
            }
            if (s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0) {
                s.erase(s.size() - e.size());
                changed = true;
            }
        }
    }
    return s;
}

// A way out of a fatal end, where the user can fix its cause.
std::string HintFor(const ui::FatalEnd& end, const SummaryTools& tools) {
    switch (end.What) {
        case ui::Condition::EgaPltMissing:
            if (tools.SamplesCommand.empty()) return {};  // no tool to name (the web page)
            return "run it where EGA.PLT is; `" + ShellWord(tools.SamplesCommand) +
                   " DIR` writes one into DIR, with sample pictures";
        case ui::Condition::BadGifSignature:
        case ui::Condition::TooManyColours: {
            // The picture file in hand was refused: its kind says what it reads.
            const steps::PictureFileKind* kind = steps::PictureFileKindFor(end.SourceKind);
            if (kind == nullptr || kind->RefusalHint.empty()) return {};
            std::string hint(kind->RefusalHint);
            if (!tools.PrepareCommand.empty() && !kind->PrepareArguments.empty()) {
                hint += "; make one from any picture (PNG, JPEG, GIF, BMP, WebP) with `" +
                        ShellWord(tools.PrepareCommand) + " " +
                        std::string(kind->PrepareArguments) + "`";
            }
            return hint;
        }
        default:
            return {};
    }
}

// The pictures written, and the one command that makes a PNG of each in the shape it had on
// the screen.
void AddWritten(const ui::RunReport& report, const SummaryTools& tools,
                std::vector<std::string>& lines) {
    if (report.Written.empty()) {
        lines.push_back("nothing written");
        return;
    }
    std::vector<std::string> pictures;
    for (const ui::WrittenPicture& p : report.Written) {
        // The program's names are code page 437; the files have them in UTF-8.
        pictures.push_back(host::HostName(p.Picture));
        std::string line = "wrote " + pictures.back() + " and " + host::HostName(p.Palette) + " (" +
                           std::to_string(p.Width) + "x" + std::to_string(p.Height);
        if (p.Colours > 0) line += ", " + std::to_string(p.Colours) + " colours";
        lines.push_back(line + ")");
    }
    if (tools.ExportCommand.empty()) return;
    std::string command = ShellWord(tools.ExportCommand) + " --aspect";
    for (const std::string& picture : pictures) {
        // A name that starts with '-' would be read as an option.
        command += " " + ShellWord(picture.starts_with('-') ? "./" + picture : picture);
    }
    lines.push_back("to see them as PNGs (" + Listed(formats::PngNamesFor(pictures)) +
                    " here): " + command + " -o .");
}

std::string RefusalLine(const ui::RefusedName& refused) {
    return "output name refused: " + host::HostName(ui::RefusalReason(refused));
}

// The line the program waited at: the row the cursor is on where a line is typed; a centred
// question has moved the cursor on, so the row printed last.
std::string WaitedAt(const host::Machine& machine) {
    const int row = machine.CursorVisible() ? machine.CursorRow() : machine.LastPrintedRow();
    return Trimmed(machine.RowText(row));
}

}  // namespace

std::vector<std::string> SummaryLines(const ui::RunReport& report, ui::ExitStatus exitStatus,
                                      const host::Machine& machine, const SummaryTools& tools) {
    std::vector<std::string> lines;
    AddWritten(report, tools, lines);

    const ui::RefusalLog& refused = report.Refused;
    const bool ranOut = exitStatus == ui::ExitStatus::ScriptExhausted;
    // Where the script ran out, the last refusal goes with the prompt it was made at.
    const std::size_t listed = refused.Latest.size() - (ranOut && refused.Count > 0 ? 1 : 0);
    const int earlier = refused.Count - static_cast<int>(refused.Latest.size());
    if (earlier > 0) lines.push_back(std::to_string(earlier) + " earlier output names refused");
    for (std::size_t i = 0; i < listed; ++i) lines.push_back(RefusalLine(refused.Latest[i]));

    if (report.Fatal) {
        lines.push_back(Trimmed(report.Fatal->Message));
        // The host's words: which file, and why.
        if (!report.Fatal->Detail.empty()) lines.push_back(report.Fatal->Detail);
        if (const std::string hint = HintFor(*report.Fatal, tools); !hint.empty())
            lines.push_back(hint);
    }
    if (exitStatus == ui::ExitStatus::Closed)
        lines.push_back(
            "ended before the program quit: the window was closed or the program "
            "interrupted");
    if (ranOut) {
        std::string line =
            "the key script ran out while the program waited for a key at: " + WaitedAt(machine);
        if (refused.Count > 0) {
            line += "; the last " + RefusalLine(refused.Latest.back());
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace app
