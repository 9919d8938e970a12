#include "app/summary.h"

#include <cctype>

#include "app/run.h"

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

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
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

    if (!report.FatalMessage.empty()) {
        const std::string message = Trimmed(report.FatalMessage);
        lines.push_back(message);
        if (Contains(message, "EGA.PLT") && !tools.SamplesCommand.empty()) {
            lines.push_back("run it where EGA.PLT is; `" + tools.SamplesCommand +
                            " DIR` writes one into DIR, with sample pictures");
        } else if (Contains(message, "Bad GIF siganture") || Contains(message, ">16 colors")) {
            lines.push_back(
                "only GIF87a files of up to 16 colours are read; make one from any picture with "
                "`convert IN -colors 16 GIF87:OUT.gif`");
        }
    }
    if (exitStatus == ui::ExitStatus::ScriptExhausted) {
        lines.push_back("the key script ran out while the program waited for a key at: " +
                        Trimmed(machine.RowText(machine.LastPrintedRow())));
    }
    return lines;
}

}  // namespace app
