#include "platform/profile_section.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/internal/fileio.h"
#include "platform/profile.h"
#include "platform/profile_index.h"
#include "platform/profile_text.h"
#include "platform/text.h"

namespace platform {
namespace {

using fileio::UniqueFd;
using section_index::Identity;
using section_index::IdentityOf;
using section_index::Index;
using section_index::ReadAt;
using section_index::WriteAt;
using text::Trim;

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::size_t kChunk = 4096;
// A write that stays inside one disk sector lands whole or not at all, also
// when its writer is killed or the power fails; a longer one may stop at any
// sector boundary it crosses.
constexpr std::uint64_t kSector = 512;
// Every record written at the end of the file ends with a line of blanks this
// long: room for its keys to grow in place ("" to "srv", a key added), which
// every reader skips.
constexpr std::size_t kRoom = 32;

// Where the section starting at `start` ends: at the next line that opens a
// section, or at the end of the file.
std::uint64_t SectionEnd(int fd, std::uint64_t start, std::uint64_t size) {
  std::string chunk;
  std::uint64_t lineStart = start;
  bool first = true;
  std::string pending;  // a line cut by the chunk's end
  for (std::uint64_t pos = start; pos < size;) {
    if (ReadAt(fd, pos, kChunk, chunk) != 0 || chunk.empty()) return size;
    pos += chunk.size();
    std::string_view rest(chunk);
    for (;;) {
      auto nl = rest.find('\n');
      if (nl == std::string_view::npos) {
        pending.append(rest);
        break;
      }
      std::string line = pending;
      line.append(rest.substr(0, nl));
      pending.clear();
      if (!first && SectionOpenedBy(line)) return lineStart;
      first = false;
      lineStart += line.size() + 1;
      rest.remove_prefix(nl + 1);
    }
  }
  if (!first && !pending.empty() && SectionOpenedBy(pending)) return lineStart;
  return size;
}

// "\r\n" unless the file's first line ends otherwise.
std::string LineEndOf(int fd) {
  std::string head;
  if (ReadAt(fd, 0, kChunk, head) != 0) return "\r\n";
  auto nl = head.find('\n');
  if (nl == std::string::npos) return "\r\n";
  return nl > 0 && head[nl - 1] == '\r' ? "\r\n" : "\n";
}

// Whether a line of `text`, the whole file, ends with a CR alone. A CR that
// ends the file is no such line end: a writer stopped between the CR and the
// LF of a line end leaves one, and every reader reads the line the same
// whether its LF follows or not.
bool HasLoneCarriageReturn(std::string_view text) {
  if (text.ends_with('\r')) text.remove_suffix(1);
  for (auto cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1))
    if (cr + 1 == text.size() || text[cr + 1] != '\n') return true;
  return false;
}

// A file with lines that end with a CR alone (as old Mac tools end them)
// has no line feed for the section routines to find those lines by: it gets
// no index and is written anew whole, as the profile routines write it, so
// that every reader still finds one section of each name.
bool WriteWhole(const std::string& file, const std::string& text, const struct stat& held,
                std::string_view section, const ProfileKeys& keys) {
  std::string edited = text;
  for (const auto& [key, value] : keys) edited = *EditProfileText(edited, section, key, value);
  if (edited == text) return true;
  return fileio::ReplaceFile(file, edited, held.st_mode & 07777, held.st_uid, held.st_gid) == 0;
}

bool BlankLine(std::string_view line) { return line.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// The section's text without the blank lines that end it.
std::string WithoutTrailingBlankLines(std::string text) {
  for (;;) {
    if (text.empty() || text.back() != '\n') return text;
    const auto previous = text.find_last_of('\n', text.size() - 2);
    const std::size_t lineStart = previous == std::string::npos ? 0 : previous + 1;
    if (lineStart == 0 || !BlankLine(std::string_view(text).substr(lineStart))) return text;
    text.resize(lineStart);
  }
}

// `text` made `size` bytes long with blanks: a line of spaces when there is
// room for one, else spaces at the end of its last line, which readers trim.
std::string PaddedTo(std::string text, std::size_t size, std::string_view eol) {
  const std::size_t room = size - text.size();
  if (room == 0) return text;
  if (room >= eol.size() && !text.empty() && text.back() == '\n') return text.append(room - eol.size(), ' ').append(eol);
  std::size_t lineEnd = text.size();
  while (lineEnd > 0 && (text[lineEnd - 1] == '\n' || text[lineEnd - 1] == '\r')) --lineEnd;
  return text.insert(lineEnd, room, ' ');
}

// Where the name starts in `header`, a line that opens a named section. Its
// first byte turned into "]" leaves the line opening a section named "",
// which no writer takes and no index holds: a record is taken out of reading
// by that one byte, and its keys stay its own rather than falling to the
// section before it, as they would if the line stopped opening a section.
std::size_t NameStart(std::string_view header) {
  return header.find_first_not_of(text::kProfileBlanks, header.find('[') + 1);
}

// The line that starts at `offset`, without its line end.
std::string LineAt(int fd, std::uint64_t offset) {
  std::string line, chunk;
  for (std::uint64_t pos = offset;; pos += chunk.size()) {
    if (ReadAt(fd, pos, 256, chunk) != 0 || chunk.empty()) return line;
    const auto nl = chunk.find('\n');
    line.append(chunk, 0, nl);
    if (nl != std::string::npos) return line;
  }
}

// The first and one past the last byte in which `a` and `b`, of one length, differ.
std::pair<std::size_t, std::size_t> Differing(std::string_view a, std::string_view b) {
  std::size_t first = 0, end = a.size();
  while (first < end && a[first] == b[first]) ++first;
  while (end > first && a[end - 1] == b[end - 1]) --end;
  return {first, end};
}

// Whether a line starts at `offset`: the start of the file, the first byte
// after a byte-order mark that opens it, or the byte after a line feed.
bool LineStartsAt(int fd, std::uint64_t offset) {
  if (offset == 0) return true;
  std::string before;
  if (offset == kBom.size() && ReadAt(fd, 0, kBom.size(), before) == 0 && before == kBom) return true;
  return ReadAt(fd, offset - 1, 1, before) == 0 && before == "\n";
}

// A record cut short is one record: a tail longer than this is no torn tail.
constexpr std::uint64_t kMaxTornTail = std::uint64_t{1} << 20;

// Whether no line of `text`, split as the whole-file reader splits it (at a
// CR, an LF or both) or as the section routines do (at an LF), opens a
// section with a name.
bool OpensNoNamedSection(std::string_view text) {
  for (std::string_view ends : {std::string_view("\r\n"), std::string_view("\n")})
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t end = std::min(text.find_first_of(ends, pos), text.size());
      if (const auto name = SectionOpenedBy(text.substr(pos, end - pos)); name && !name->empty()) return false;
      pos = end + 1;
    }
  return true;
}

// Whether the bytes from `from`, the end of what the index describes, to
// the end of the file are what an append stopped part-way leaves: the
// beginning of the line end owed to a last line that had none, then the
// beginning of a record still without its name, whose header line opens a
// section named "" for every reader. Nobody reads those bytes, and the lines
// before them read as they did, so the index still serves every reader.
bool IsTornTail(int fd, std::uint64_t from, std::uint64_t size) {
  if (size == from) return true;
  if (size - from > kMaxTornTail) return false;
  std::string tail;
  if (ReadAt(fd, from, size - from, tail) != 0 || tail.size() != size - from) return false;
  std::string_view record(tail);
  if (!LineStartsAt(fd, from)) {
    // A CR alone ends that line for the whole-file reader, and the section
    // routines drop it from the line's end as a blank; anything after it
    // would be the same line for the one and the next line for the other.
    if (record == "\r") return true;
    const std::size_t lineEnd = record.starts_with("\r\n") ? 2 : record.starts_with('\n') ? 1 : 0;
    if (lineEnd == 0) return false;
    record.remove_prefix(lineEnd);
  }
  return record.empty() || (record.front() == '[' && OpensNoNamedSection(record));
}

// How far the index describes the file: all of it, or all but the torn tail
// of an append its writer did not finish; nullopt when it no longer
// describes the file.
std::optional<std::uint64_t> DescribedSize(const Index& index, int fd, const Identity& file) {
  if (index.Describes(file)) return file.size;
  const std::optional<std::uint64_t> end = index.AppendingAt(fd, file);
  if (end && IsTornTail(fd, *end, file.size)) return end;
  return std::nullopt;
}

// A file under its writer's exclusive lock, with its index describing it.
class SectionWriter {
 public:
  SectionWriter(int fd, std::uint64_t size, Index& index)
      : fd_(fd), size_(size), eol_(LineEndOf(fd)), index_(index) {}

  enum class Result { Unchanged, Written, WrittenIndexLost, Failed };

  // A new record at the end of the file, with its room.
  Result Add(std::string_view section, const ProfileKeys& keys) {
    std::string record;
    record.append("[").append(section).append("]").append(eol_);
    for (const auto& [key, value] : keys) record = *EditProfileText(record, section, key, value, eol_);
    const std::optional<std::uint64_t> start = Append(record.append(Room()));
    if (!start) return Result::Failed;
    return index_.Add(section, *start) ? Result::Written : Result::WrittenIndexLost;
  }

  // Sets the keys in the first of the sections `found` of that name. A
  // change that keeps within the record's bytes and within one sector is
  // written there, in one write; any other is written as a new copy of the
  // record at the end of the file, which takes the old one's place only once
  // it is whole. No write ever touches the bytes of another record.
  Result Edit(std::string_view section, const ProfileKeys& keys, const std::vector<std::uint64_t>& found) {
    const std::uint64_t start = found.front();
    std::string text;
    if (ReadAt(fd_, start, SectionEnd(fd_, start, size_) - start, text) != 0) return Result::Failed;
    std::string edited = text;
    for (const auto& [key, value] : keys) edited = *EditProfileText(edited, section, key, value, eol_);
    if (edited == text) return Result::Unchanged;
    // A record that shrinks keeps its bytes: the rest become blanks that
    // every reader skips and that later growth takes back.
    edited = WithoutTrailingBlankLines(std::move(edited));
    if (edited.size() <= text.size()) {
      const std::string padded = PaddedTo(edited, text.size(), eol_);
      const auto [first, end] = Differing(text, padded);
      if (first == end) return Result::Unchanged;
      if ((start + first) / kSector == (start + end - 1) / kSector)
        return WriteAt(fd_, start + first, std::string_view(padded).substr(first, end - first)) == 0
                   ? Result::Written
                   : Result::Failed;
    }
    if (!edited.empty() && edited.back() != '\n') edited.append(eol_);  // a last line that had no line end
    return Move(section, found, text, edited.append(Room()));
  }

 private:
  std::string Room() const { return std::string(kRoom - eol_.size(), ' ').append(eol_); }

  // Appends `record` (its header line first) and returns where it starts. It
  // is written without its name and then named by one byte: a writer
  // stopped half-way leaves a tail no reader reads, never part of a record.
  std::optional<std::uint64_t> Append(std::string record) {
    const std::string lead = LineStartsAt(fd_, size_) ? std::string() : eol_;
    const std::size_t name = NameStart(record);
    const char firstByte = record[name];
    record[name] = ']';
    const std::uint64_t start = size_ + lead.size();
    // Whatever part of it a stop leaves is a torn tail the index can tell
    // from a change by another hand; should the index fail to say so, such
    // a stop only costs the next writer a rebuild of the index.
    index_.BeginAppend(fd_);
    if (WriteAt(fd_, size_, lead + record) != 0) return std::nullopt;
    if (WriteAt(fd_, start + name, std::string_view(&firstByte, 1)) != 0) return std::nullopt;
    size_ = start + record.size();
    return start;
  }

  bool TakeOut(std::uint64_t offset, std::string_view header) {
    return WriteAt(fd_, offset + NameStart(header), "]") == 0;
  }

  // The record's new copy goes to the end of the file while the old one is
  // still the one read (the first of its name); later sections of the name,
  // left by a writer stopped half-way or by another hand, are taken out of
  // reading, which nobody sees either; then the old copy is, in one byte, and
  // the new one is read from then on.
  Result Move(std::string_view section, const std::vector<std::uint64_t>& found, std::string_view text,
              const std::string& record) {
    const std::optional<std::uint64_t> moved = Append(record);
    if (!moved) return Result::Failed;
    for (std::size_t copy = 1; copy < found.size(); ++copy)
      if (!TakeOut(found[copy], LineAt(fd_, found[copy]))) return Result::WrittenIndexLost;
    if (!TakeOut(found.front(), text)) return Result::WrittenIndexLost;
    bool indexed = index_.Repoint(section, found.front(), *moved);
    for (std::size_t i = 1; i < found.size(); ++i) indexed = indexed && index_.Drop(section, found[i]);
    return indexed ? Result::Written : Result::WrittenIndexLost;
  }

  const int fd_;
  std::uint64_t size_;
  const std::string eol_;
  Index& index_;
};

bool Write(const std::string& file, std::string_view section, const ProfileKeys& keys, mode_t modeIfNew) {
  section = Trim(section);
  for (const auto& [key, value] : keys)
    if (!EditProfileText("", section, key, value)) return false;
  fileio::SweepStaleTemporaries(fileio::FolderOf(file));
  bool created = false;
  UniqueFd fd = fileio::OpenLocked(file, O_RDWR, LOCK_EX, modeIfNew, &created);
  if (!fd) return false;
  fileio::RemoveUnlessKept removeNew(file, created);
  struct stat held {};
  if (::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) return false;
  if (!created && !(held.st_mode & S_IWUSR)) return false;  // read-only file
  const Identity identity = IdentityOf(held);

  // The index describes a file this writer alone has changed since it read
  // it whole: with no lone CR then, and none since.
  Index index(SectionIndexFile(file), true);
  std::uint64_t size = identity.size;
  bool cut = false;
  if (const std::optional<std::uint64_t> described = DescribedSize(index, fd.get(), identity); !described) {
    std::string whole;
    if (ReadAt(fd.get(), 0, identity.size, whole) != 0) return false;
    if (HasLoneCarriageReturn(whole)) return WriteWhole(file, whole, held, section, keys);
    // The line a stop left with its CR but not its LF gets its LF, which
    // every reader reads the same, so that nothing is appended to it.
    if (whole.ends_with('\r') && WriteAt(fd.get(), whole.size(), "\n") == 0) whole.push_back('\n');
    struct stat finished {};
    if (::fstat(fd.get(), &finished) != 0 || !index.Rebuild(whole, IdentityOf(finished))) return false;
    size = whole.size();
  } else if (*described < size) {
    // The torn tail of an append that stopped part-way goes: nobody reads
    // it, and the file is again the one the index describes.
    if (::ftruncate(fd.get(), static_cast<off_t>(*described)) != 0) return false;
    size = *described;
    cut = true;
  }

  SectionWriter writer(fd.get(), size, index);
  const std::vector<std::uint64_t> found = index.Find(fd.get(), section);
  const auto result = found.empty() ? writer.Add(section, keys) : writer.Edit(section, keys, found);
  if (result == SectionWriter::Result::Failed) return false;
  removeNew.Keep();
  // An index left behind is rebuilt by the next write: its stamp no longer matches.
  struct stat after {};
  const bool changed = result == SectionWriter::Result::Written || (cut && result == SectionWriter::Result::Unchanged);
  if (changed && ::fstat(fd.get(), &after) == 0) index.Stamp(IdentityOf(after));
  return true;
}

// The whole file as the profile routines read it, for a reader the index
// cannot serve.
std::string ReadWhole(int fd, std::uint64_t size) {
  std::string text;
  if (ReadAt(fd, 0, size, text) != 0) text.clear();
  return text;
}

}  // namespace

std::string SectionIndexFile(const std::string& file) {
  auto slash = file.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  return folder + "." + name + ".idx";
}

bool WriteProfileSection(const std::string& file, std::string_view section, const ProfileKeys& keys,
                         mode_t modeIfNew) {
  try {
    return Write(file, section, keys, modeIfNew);
  } catch (...) {
    return false;
  }
}

std::string GetProfileSectionString(const std::string& file, std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t bufferSize) {
  section = Trim(section);
  UniqueFd fd = fileio::OpenLocked(file, O_RDONLY, LOCK_SH);
  struct stat held {};
  if (!fd || ::fstat(fd.get(), &held) != 0) return ProfileStringOf({}, section, key, defaultValue, bufferSize);
  const Identity identity = IdentityOf(held);
  const Index index(SectionIndexFile(file), false);
  const std::optional<std::uint64_t> described = DescribedSize(index, fd.get(), identity);
  // The index holds named sections only.
  if (!described || section.empty())
    return ProfileStringOf(ReadWhole(fd.get(), identity.size), section, key, defaultValue, bufferSize);
  std::string text;
  const std::vector<std::uint64_t> found = index.Find(fd.get(), section);
  if (!found.empty() &&
      ReadAt(fd.get(), found.front(), SectionEnd(fd.get(), found.front(), *described) - found.front(), text) != 0)
    text.clear();
  return ProfileStringOf(text, section, key, defaultValue, bufferSize);
}

bool HasProfileSection(const std::string& file, std::string_view section) {
  section = Trim(section);
  UniqueFd fd = fileio::OpenLocked(file, O_RDONLY, LOCK_SH);
  struct stat held {};
  if (!fd || ::fstat(fd.get(), &held) != 0) return false;
  const Identity identity = IdentityOf(held);
  const Index index(SectionIndexFile(file), false);
  if (!DescribedSize(index, fd.get(), identity) || section.empty())
    return ProfileHasSection(ReadWhole(fd.get(), identity.size), section);
  return !index.Find(fd.get(), section).empty();
}

}  // namespace platform
