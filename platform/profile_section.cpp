#include "platform/profile_section.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "platform/fileio.h"
#include "platform/profile.h"
#include "platform/profile_text.h"
#include "platform/text.h"

namespace platform {
namespace {

using fileio::UniqueFd;

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr char kMagic[8] = {'V', 'L', 'M', 'S', 'I', 'D', 'X', '2'};
constexpr std::uint64_t kHeaderSize = 64;
constexpr std::uint64_t kSlotSize = 16;
constexpr std::uint64_t kMinSlots = 1024;
constexpr std::size_t kChunk = 4096;

using text::EqualNoCase;
using text::Trim;

// FNV-1a over the name without regard to case (the same folding as
// EqualNoCase); never 0, which marks a free slot.
std::uint64_t HashOf(std::string_view name) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : text::FoldCase(name)) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h == 0 ? 1 : h;
}

int ReadAt(int fd, std::uint64_t offset, std::size_t length, std::string& out) {
  out.resize(length);
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  out.resize(done);
  return 0;
}

int WriteAt(int fd, std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      offset += static_cast<std::uint64_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// What the index remembers of the file it describes.
struct Identity {
  std::uint64_t dev = 0, ino = 0, size = 0, mtime = 0, ctime = 0;
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const struct stat& st) {
  auto ns = [](const timespec& t) {
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(t.tv_nsec);
  };
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

// Whether a section named `name` starts at `offset`: at a line start, and
// that line opens it.
bool OpensSection(int fd, std::uint64_t offset, std::string_view name) {
  std::string line;
  std::uint64_t from = offset == 0 ? 0 : offset - 1;
  for (std::size_t want = 256;; want *= 2) {
    if (ReadAt(fd, from, want, line) != 0) return false;
    if (offset > 0 && (line.empty() || line.front() != '\n')) return false;
    std::string_view rest(line);
    if (offset > 0) rest.remove_prefix(1);
    if (offset == 0 && rest.substr(0, kBom.size()) == kBom) return false;  // the first line starts after it
    auto nl = rest.find('\n');
    if (nl != std::string_view::npos || line.size() < want) {
      auto section = SectionOpenedBy(rest.substr(0, nl));
      return section && EqualNoCase(*section, name);
    }
  }
}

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

// The index file: a header naming the file it describes, then an open
// addressing table of (name hash, offset + 1) slots, at most half full.
class SectionIndex {
 public:
  SectionIndex(std::string path, bool writable) : path_(std::move(path)) {
    int flags = O_CLOEXEC | O_NOFOLLOW | (writable ? O_RDWR | O_CREAT : O_RDONLY);
    fd_.reset(::open(path_.c_str(), flags, 0600));
    if (!fd_) return;
    std::string header;
    if (ReadAt(fd_.get(), 0, kHeaderSize, header) != 0 || header.size() != kHeaderSize ||
        std::memcmp(header.data(), kMagic, sizeof kMagic) != 0)
      return;
    std::uint64_t fields[7];
    std::memcpy(fields, header.data() + 8, sizeof fields);
    stamp_ = {fields[0], fields[1], fields[2], fields[3], fields[4]};
    slots_ = fields[5];
    used_ = fields[6];
    valid_ = slots_ >= kMinSlots && (slots_ & (slots_ - 1)) == 0;
  }

  bool Describes(const Identity& file) const { return fd_ && valid_ && stamp_ == file; }

  // Offset of the section's first header line, checked against the file.
  std::optional<std::uint64_t> Find(int fileFd, std::string_view name) const {
    const std::uint64_t hash = HashOf(name);
    for (std::uint64_t i = hash & (slots_ - 1), probes = 0; probes < slots_; i = (i + 1) & (slots_ - 1), ++probes) {
      auto [slotHash, slotOffset] = Slot(i);
      if (slotHash == 0) return std::nullopt;
      if (slotHash == hash && slotOffset > 0 && OpensSection(fileFd, slotOffset - 1, name)) return slotOffset - 1;
    }
    return std::nullopt;
  }

  bool Add(std::string_view name, std::uint64_t offset) {
    if ((used_ + 1) * 2 > slots_ && !Grow()) return false;
    const std::uint64_t hash = HashOf(name);
    std::uint64_t i = hash & (slots_ - 1);
    while (Slot(i).first != 0) i = (i + 1) & (slots_ - 1);
    ++used_;
    return PutSlot(i, hash, offset + 1);
  }

  // A section moved when the bytes before it grew.
  bool Move(std::string_view name, std::uint64_t from, std::uint64_t to) {
    const std::uint64_t hash = HashOf(name);
    for (std::uint64_t i = hash & (slots_ - 1), probes = 0; probes < slots_; i = (i + 1) & (slots_ - 1), ++probes) {
      auto [slotHash, slotOffset] = Slot(i);
      if (slotHash == 0) return true;  // a later duplicate: the first one stays the one read
      if (slotHash == hash && slotOffset == from + 1) return PutSlot(i, hash, to + 1);
    }
    return true;
  }

  bool Stamp(const Identity& file) {
    stamp_ = file;
    return WriteHeader(fd_.get());
  }

  // Reads the whole file once and indexes the first section of each name.
  // Indexes the first section of each name of `text`, the whole file.
  bool Rebuild(const std::string& text, const Identity& file) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> entries;  // hash, offset
    std::unordered_set<std::string> seen;
    std::size_t pos = text.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
    while (pos < text.size()) {
      std::size_t nl = text.find('\n', pos);
      std::size_t end = nl == std::string::npos ? text.size() : nl;
      if (auto name = SectionOpenedBy(std::string_view(text).substr(pos, end - pos))) {
        if (seen.insert(text::FoldCase(*name)).second) entries.emplace_back(HashOf(*name), pos);
      }
      pos = end + 1;
    }
    std::uint64_t slots = kMinSlots;
    while (slots < entries.size() * 4) slots *= 2;
    stamp_ = file;
    return WriteTable(slots, entries);
  }

 private:
  std::pair<std::uint64_t, std::uint64_t> Slot(std::uint64_t i) const {
    std::uint64_t slot[2] = {0, 0};
    if (::pread(fd_.get(), slot, sizeof slot, static_cast<off_t>(kHeaderSize + i * kSlotSize)) !=
        static_cast<ssize_t>(sizeof slot))
      return {0, 0};
    return {slot[0], slot[1]};
  }

  bool PutSlot(std::uint64_t i, std::uint64_t hash, std::uint64_t offsetPlusOne) {
    std::uint64_t slot[2] = {hash, offsetPlusOne};
    return WriteAt(fd_.get(), kHeaderSize + i * kSlotSize,
                   std::string_view(reinterpret_cast<const char*>(slot), sizeof slot)) == 0;
  }

  bool WriteHeader(int fd) const {
    char header[kHeaderSize] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    const std::uint64_t fields[7] = {stamp_.dev, stamp_.ino, stamp_.size, stamp_.mtime, stamp_.ctime, slots_, used_};
    std::memcpy(header + 8, fields, sizeof fields);
    return WriteAt(fd, 0, std::string_view(header, sizeof header)) == 0;
  }

  bool Grow() {
    std::string table;
    if (ReadAt(fd_.get(), kHeaderSize, slots_ * kSlotSize, table) != 0) return false;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> entries;
    for (std::uint64_t i = 0; i + kSlotSize <= table.size(); i += kSlotSize) {
      std::uint64_t slot[2];
      std::memcpy(slot, table.data() + i, sizeof slot);
      if (slot[0] != 0) entries.emplace_back(slot[0], slot[1] - 1);
    }
    return WriteTable(slots_ * 2, entries);
  }

  // A new table replaces the old file at once: a reader sees one or the other.
  bool WriteTable(std::uint64_t slots, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& entries) {
    std::vector<std::uint64_t> table(slots * 2, 0);
    for (const auto& [hash, offset] : entries) {
      std::uint64_t i = hash & (slots - 1);
      while (table[i * 2] != 0) i = (i + 1) & (slots - 1);
      table[i * 2] = hash;
      table[i * 2 + 1] = offset + 1;
    }
    slots_ = slots;
    used_ = entries.size();
    char header[kHeaderSize] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    const std::uint64_t fields[7] = {stamp_.dev, stamp_.ino, stamp_.size, stamp_.mtime, stamp_.ctime, slots_, used_};
    std::memcpy(header + 8, fields, sizeof fields);
    std::string content(header, sizeof header);
    content.append(reinterpret_cast<const char*>(table.data()), table.size() * sizeof(std::uint64_t));
    if (fileio::ReplaceFile(path_, content, 0600) != 0) return false;
    fd_.reset(::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    valid_ = static_cast<bool>(fd_);
    return valid_;
  }

  std::string path_;
  UniqueFd fd_;
  Identity stamp_;
  std::uint64_t slots_ = 0, used_ = 0;
  bool valid_ = false;
};


// "\r\n" unless the file's first line ends otherwise.
std::string LineEndOf(int fd) {
  std::string head;
  if (ReadAt(fd, 0, kChunk, head) != 0) return "\r\n";
  auto nl = head.find('\n');
  if (nl == std::string::npos) return "\r\n";
  return nl > 0 && head[nl - 1] == '\r' ? "\r\n" : "\n";
}

// Whether a line of `text` ends with a CR alone.
bool HasLoneCarriageReturn(std::string_view text) {
  for (auto cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1))
    if (cr + 1 == text.size() || text[cr + 1] != '\n') return true;
  return false;
}

// A file with lines that end with a CR alone (as old Mac tools end them)
// has no line feed for the section routines to find those lines by: it gets
// no index and is edited whole, as the profile routines edit it, so that
// every reader still finds one section of each name.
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
  const std::uint64_t size = identity.size;

  // The index describes a file this writer alone has changed since it read
  // it whole: with no lone CR then, and none since.
  SectionIndex index(SectionIndexFile(file), true);
  if (!index.Describes(identity)) {
    std::string whole;
    if (ReadAt(fd.get(), 0, size, whole) != 0) return false;
    if (HasLoneCarriageReturn(whole)) return WriteWhole(file, whole, held, section, keys);
    if (!index.Rebuild(whole, identity)) return false;
  }
  const std::string eol = LineEndOf(fd.get());

  const std::optional<std::uint64_t> found = index.Find(fd.get(), section);
  std::uint64_t start = size, end = size;
  std::string text, suffix, lead;
  if (found) {
    start = *found;
    end = SectionEnd(fd.get(), start, size);
    if (ReadAt(fd.get(), start, end - start, text) != 0) return false;
  } else {
    std::string last;
    if (size > 0 && (ReadAt(fd.get(), size - 1, 1, last) != 0 || last != "\n")) lead = eol;
    text.assign(1, '[').append(section).append(1, ']').append(eol);
  }
  std::string edited = text;
  for (const auto& [key, value] : keys) edited = *EditProfileText(edited, section, key, value, eol);
  if (found && edited == text) {
    removeNew.Keep();
    return true;
  }

  // A section that shrinks keeps its bytes: the rest become blanks that
  // every reader skips, and that a later growth takes back, so a retry never
  // moves the sections after it. Only growth past those blanks rewrites the
  // rest of the file.
  if (found) edited = WithoutTrailingBlankLines(edited);
  if (found && edited.size() <= text.size()) {
    if (WriteAt(fd.get(), start, PaddedTo(edited, text.size(), eol)) != 0) return false;
    struct stat after {};
    if (::fstat(fd.get(), &after) == 0) index.Stamp(IdentityOf(after));
    return true;
  }
  // The rest of the file is read only now, for the one case that moves it.
  if (found && ReadAt(fd.get(), end, size - end, suffix) != 0) return false;
  if (WriteAt(fd.get(), start, lead + edited + suffix) != 0) return false;
  removeNew.Keep();

  // The index follows: the new section, and the sections after this one,
  // which moved when it grew.
  bool indexed = true;
  if (!found) {
    indexed = index.Add(section, start + lead.size());
  } else if (const std::uint64_t delta = edited.size() - text.size(); delta != 0) {
    std::size_t pos = 0;
    while (indexed && pos < suffix.size()) {
      std::size_t nl = suffix.find('\n', pos);
      std::size_t lineEnd = nl == std::string::npos ? suffix.size() : nl;
      if (auto name = SectionOpenedBy(std::string_view(suffix).substr(pos, lineEnd - pos)))
        indexed = index.Move(*name, end + pos, end + pos + delta);
      pos = lineEnd + 1;
    }
  }
  struct stat after {};
  // An index left behind is rebuilt by the next write: its stamp no longer matches.
  if (indexed && ::fstat(fd.get(), &after) == 0) index.Stamp(IdentityOf(after));
  return true;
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
  if (fd && ::fstat(fd.get(), &held) == 0) {
    const Identity identity = IdentityOf(held);
    SectionIndex index(SectionIndexFile(file), false);
    std::string text;
    if (index.Describes(identity)) {
      if (auto start = index.Find(fd.get(), section)) {
        const std::uint64_t end = SectionEnd(fd.get(), *start, identity.size);
        if (ReadAt(fd.get(), *start, end - *start, text) == 0)
          return ProfileStringOf(text, section, key, defaultValue, bufferSize);
      }
      text.clear();
    } else if (ReadAt(fd.get(), 0, identity.size, text) != 0) {
      text.clear();
    }
    return ProfileStringOf(text, section, key, defaultValue, bufferSize);
  }
  return ProfileStringOf({}, section, key, defaultValue, bufferSize);
}

bool HasProfileSection(const std::string& file, std::string_view section) {
  section = Trim(section);
  UniqueFd fd = fileio::OpenLocked(file, O_RDONLY, LOCK_SH);
  struct stat held {};
  if (!fd || ::fstat(fd.get(), &held) != 0) return false;
  const Identity identity = IdentityOf(held);
  SectionIndex index(SectionIndexFile(file), false);
  if (index.Describes(identity)) return index.Find(fd.get(), section).has_value();
  std::string text;
  if (ReadAt(fd.get(), 0, identity.size, text) != 0) return false;
  return ProfileHasSection(text, section);
}

}  // namespace platform
