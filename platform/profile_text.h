// The INI line rules applied to a text in memory, for routines that read or
// rewrite one section of a large file rather than the whole file. Internal to
// the platform layer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// `text` with `key` of `section` set to `value` (std::nullopt deletes it), as
// WriteProfileString would leave the file; `text` unchanged when the edit
// changes nothing, nullopt when it is refused. `fileEol`, when `text` is a
// part of a file, is the line end of that file's first line.
std::optional<std::string> EditProfileText(std::string_view text, std::string_view section,
                                           std::string_view key, std::optional<std::string_view> value,
                                           std::string_view fileEol = {});

// The section a line opens, named as the profile functions name it; nullopt
// for any other line.
std::optional<std::string_view> SectionOpenedBy(std::string_view line);

// Whether a file holding `text` has the section, as the profile functions
// find it.
bool ProfileHasSection(std::string_view text, std::string_view section);

// What GetProfileString would read from a file holding `text`.
std::string ProfileStringOf(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view defaultValue, std::size_t bufferSize);

}  // namespace platform
