// INI profile files: sections and keys without regard to case, the first
// section of a name and its first key win, values trimmed and unquoted, a
// write touching only its own line. A UTF-8 byte-order mark at the very start
// of a file is not part of its first line.
//
// Two processes read and update the same files: every write happens under the
// file's exclusive lock and reads take the shared lock, so no update is lost
// and a reader never sees a write half done. A write leaves the old file or
// the new one whatever stops it: an edit that keeps the file's length and
// changes bytes of one 512-byte sector only, in a file no one but its owner
// may read or write, is written into the file in one write (a sector is
// written whole or not at all); any other replaces the file by a new one,
// written whole before it takes the name.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The value of `key` in `section` of `file`: blanks and tabs around it
// removed, then one pair of surrounding double or single quotes dropped, cut
// to bufferSize - 1 characters (UTF-8 characters, never half of one). A
// missing file, section or key gives `defaultValue` (trailing blanks removed,
// cut alike). A key present with nothing after "=" gives "".
std::string GetProfileString(const std::string& file, std::string_view section,
                             std::string_view key, std::string_view defaultValue = {},
                             std::size_t bufferSize = 255);

// One reading of a whole profile file, under the shared lock, for a caller
// that reads many keys of it: each Get gives what GetProfileString would have
// given at the moment of the reading, and every key comes from that one
// version of the file. A missing or unreadable file reads as an empty one.
class ProfileReading {
 public:
  explicit ProfileReading(const std::string& file);
  // The lines point into the text: a reading stays where it was made.
  ProfileReading(const ProfileReading&) = delete;
  ProfileReading& operator=(const ProfileReading&) = delete;

  std::string Get(std::string_view section, std::string_view key, std::string_view defaultValue = {},
                  std::size_t bufferSize = 255) const;

 private:
  std::string text_;
  std::vector<std::string_view> lines_;  // split once, not once per key
};

// Sets `key` of `section` to `value`: replaces the key's line in place, or
// adds it after the last line of its section, or adds the section at the end
// of the file. std::nullopt deletes the key. Every other line stays byte for
// byte; new lines take the file's line end (CR LF for a new file). A new file
// gets exactly `modeIfNew`; an existing one keeps its owner and its mode less
// any read or write of group and others. A symbolic link is never written
// through: the write fails.
// False when the file cannot be written (also when it is read-only), or when
// a name or the value would break the file's structure (a line end, "=" in a
// key, "]" in a section name). Never throws.
bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::optional<std::string_view> value, mode_t modeIfNew = 0600);

// Read-modify-write of one key under the exclusive lock: `update` is called
// once with the current value as GetProfileString reads it, uncut ("" when
// missing), and returns the new value, or std::nullopt to leave the file as
// it is. It runs under the lock, so it must not touch the same file. If it
// throws, nothing is written and the exception propagates; other failures
// give false as WriteProfileString does.
bool UpdateProfileString(const std::string& file, std::string_view section, std::string_view key,
                         const std::function<std::optional<std::string>(const std::string& current)>& update,
                         mode_t modeIfNew = 0600);

}  // namespace platform
