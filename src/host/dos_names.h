// Names between the program and this host. The program's names are code-page-437 text, the
// host's UTF-8; a name is found without regard to case, one component at a time, as a DOS disk
// sees it; and a DOS mask ('?', '*') is matched against a name.
#pragma once
#include <string>
#include <string_view>

namespace host {

// ASCII letters in upper case, the rest as it is: the form names are compared in.
std::string UpperAscii(std::string_view s);
bool EqualNoCase(std::string_view a, std::string_view b);
// Orders a against b as their UpperAscii forms compare (bytes unsigned): <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b);

// A program name (code page 437) in the UTF-8 form this host's names take.
std::string HostName(std::string_view programName);
// A name found on this host (UTF-8) as the program's code page shows it; a character without
// a glyph there, or a byte that is no UTF-8, shows as '?'.
std::string ProgramName(std::string_view hostName);

// dir and name with one '/' between them.
std::string JoinPath(const std::string& dir, std::string_view name);

// The host path a program name stands for: each existing component matched without regard
// to case (its exact spelling first, then its shown form); components that do not exist are
// kept as written (in UTF-8). '\' is a character of a name like any other. A leading drive
// ("C:") or a NUL character is a bad name (FileError 64). absent, when given, is set when the
// name's directory was read and holds the name in no letter case.
std::string ResolveName(std::string_view name, bool* absent = nullptr);
// The working directory as the program shows it, with '/' at the end ("/" at the root).
std::string CurrentDirectoryName();
// Whether the directory a path names its last component in exists: tells a missing file from a
// missing directory.
bool ParentIsDirectory(std::string path);

// DOS wildcard match of one file name against a mask (name and extension split at the last
// dot; '?' one character or nothing at the end, '*' the rest; case-insensitive).
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace host
