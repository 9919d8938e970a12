#include "ui/fatal_end.h"

#include "formats/picture_limits.h"

namespace ui {

namespace {

constexpr std::string_view ScreenTooWideText = "Screen witdh is > 2048 pixels !";

// Whether text holds the number in decimal: the message names the limit the check uses.
constexpr bool Names(std::string_view text, int number) {
    char digits[12] = {};
    int count = 0;
    for (int rest = number; rest > 0; rest /= 10) ++count;
    for (int i = count - 1, rest = number; i >= 0; --i, rest /= 10) {
        digits[i] = static_cast<char>('0' + rest % 10);
    }
    return text.find(std::string_view(digits, static_cast<std::size_t>(count))) !=
           std::string_view::npos;
}
static_assert(Names(ScreenTooWideText, formats::MaxPictureWidth));

struct ConditionText {
    Condition What;
    std::string_view Text;
    ExitStatus Status = ExitStatus::Fatal;
};

// The program's own words, typing included, and the status each ends the program with.
constexpr ConditionText Messages[] = {
    {Condition::FileError, ""},
    {Condition::EgaPltMissing, "EGA.PLT file missing.  Program aborting."},
    {Condition::BadGifSignature, "Bad GIF siganture"},
    {Condition::BadGifSeparator, "Bad GIF separator !"},
    {Condition::ImageLargerThanScreen, "Cannot handle.  Image > Screen."},
    {Condition::ScreenTooWide, ScreenTooWideText},
    {Condition::TooManyColours, ">16 colors !  Use HUECUT."},
    {Condition::WorkDiskTooSmall, " free disk req'd."},
    {Condition::AnotherInstance, "Another HUEWARP is working with these files.",
     ExitStatus::AnotherInstance},
    // Said on standard error only: the screen shows the DOS code.
    {Condition::WorkRasterNotCreated, "TEMP.RAW cannot be created on the work disk.",
     ExitStatus::WorkRasterNotCreated},
};

}  // namespace

std::string ConditionMessage(Condition condition, std::string_view found) {
    for (const ConditionText& message : Messages) {
        if (message.What == condition) return std::string(found) + std::string(message.Text);
    }
    return std::string(found);
}

ExitStatus ExitStatusOf(Condition condition) {
    for (const ConditionText& message : Messages) {
        if (message.What == condition) return message.Status;
    }
    return ExitStatus::Fatal;
}

}  // namespace ui
