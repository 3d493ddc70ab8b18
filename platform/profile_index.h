// The hidden index of a profile file written one section at a time (see
// profile_section.h), and the raw reads and writes both use. Internal to the
// platform layer.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/internal/fileio.h"

namespace platform::section_index {

// 0 or an errno value; a read stops short only at the end of the file.
int ReadAt(int fd, std::uint64_t offset, std::size_t length, std::string& out);
int WriteAt(int fd, std::uint64_t offset, std::string_view bytes);

// What the index remembers of the file it describes: a file changed by any
// other hand no longer matches.
struct Identity {
  std::uint64_t dev = 0, ino = 0, size = 0, mtime = 0, ctime = 0;
  bool operator==(const Identity&) const = default;
};
Identity IdentityOf(const struct stat& st);

// Whether a line that opens a section named `name` starts at `offset`: the
// file's first line (after a byte-order mark, when it has one), or a line
// after a line feed.
bool OpensSection(int fd, std::uint64_t offset, std::string_view name);

// A file of (name hash, offset) slots naming where every section with a name
// starts, duplicates and all, under a header that names the file it
// describes. A slot whose section has been taken out of reading keeps its
// hash with offset 0, so that the names stored after it are still found.
class Index {
 public:
  Index(std::string path, bool writable);

  bool Describes(const Identity& file) const { return fd_ && valid_ && stamp_ == file; }
  // Where the described bytes end when the file may have grown past them by
  // what an append of its writer left: the header said so before the
  // append's first byte, no writer has stamped it since, and the last bytes
  // it describes are still those it saw then. The file's times are then
  // those of the append and say nothing; what lies past the end is for the
  // caller to judge. nullopt otherwise.
  std::optional<std::uint64_t> AppendingAt(int fileFd, const Identity& file) const;
  // Says so before an append at the end of the described file.
  bool BeginAppend(int fileFd);

  // Where the sections named `name` start, in file order: the first is the
  // one every reader reads. Each offset is checked against the file.
  std::vector<std::uint64_t> Find(int fileFd, std::string_view name) const;

  bool Add(std::string_view name, std::uint64_t offset);
  // The section named `name` at `from` now starts at `to`: one slot.
  bool Repoint(std::string_view name, std::uint64_t from, std::uint64_t to);
  // The section at `offset` is no longer read.
  bool Drop(std::string_view name, std::uint64_t offset);

  // The file as it is now, with no append under way.
  bool Stamp(const Identity& file);
  // Indexes every named section of `text`, the whole file.
  bool Rebuild(std::string_view text, const Identity& file);

 private:
  struct Slot {
    std::uint64_t hash = 0, offsetPlusOne = 0;
  };
  Slot SlotAt(std::uint64_t i) const;
  bool PutSlot(std::uint64_t i, const Slot& slot);
  // The slot of `name` that holds `offset`; slots_ when there is none.
  std::uint64_t SlotOf(std::string_view name, std::uint64_t offset) const;
  std::string Header() const;
  bool Grow();
  bool WriteTable(std::uint64_t slots, const std::vector<Slot>& entries);

  std::string path_;
  fileio::UniqueFd fd_;
  Identity stamp_;
  std::uint64_t slots_ = 0, used_ = 0;
  bool appending_ = false;
  std::uint64_t endMark_ = 0;  // while appending: EndMark of the described file
  bool valid_ = false;
};

}  // namespace platform::section_index
