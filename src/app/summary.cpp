#include "app/summary.h"

#include <cctype>

#include "app/run.h"
#include "steps/picture_import.h"

namespace app {

namespace {

// The PNG a picture is exported to: its own name, lower case, beside it.
std::string PngNameFor(const std::string& picture) {
    const std::size_t slash = picture.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string name = picture.substr(nameStart);
    if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return picture.substr(0, nameStart) + name + ".png";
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
            return "run it where EGA.PLT is; `" + tools.SamplesCommand +
                   " DIR` writes one into DIR, with sample pictures";
        case ui::Condition::BadGifSignature:
        case ui::Condition::TooManyColours:
            // The picture file in hand was refused: its kind says what it reads.
            if (const steps::PictureFileKind* kind = steps::PictureFileKindFor(end.SourceKind))
                return std::string(kind->RefusalHint);
            return {};
        default:
            return {};
    }
}

}  // namespace

std::vector<std::string> SummaryLines(const ui::RunReport& report, ui::ExitStatus exitStatus,
                                      const host::Machine& machine, const SummaryTools& tools) {
    std::vector<std::string> lines;
    std::string view;
    for (const ui::WrittenPicture& p : report.Written) {
        std::string line = "wrote " + p.Picture + " and " + p.Palette + " (" +
                           std::to_string(p.Width) + "x" + std::to_string(p.Height);
        if (p.Colours > 0) line += ", " + std::to_string(p.Colours) + " colours";
        lines.push_back(line + ")");
        if (tools.ExportCommand.empty()) continue;
        if (!view.empty()) view += " && ";
        view += tools.ExportCommand + " " + p.Picture + " -o " + PngNameFor(p.Picture);
    }
    if (!view.empty()) lines.push_back("to see them as PNGs: " + view);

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
    if (exitStatus == ui::ExitStatus::ScriptExhausted) {
        lines.push_back("the key script ran out while the program waited for a key at: " +
                        Trimmed(machine.RowText(machine.LastPrintedRow())));
    }
    return lines;
}

}  // namespace app
