#include "platform/profile_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/profile_text.h"
#include "platform/text.h"

namespace platform::section_index {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// "4": every named section is indexed, duplicates included, and the header
// says when an append at the end of the file is under way.
constexpr char kMagic[8] = {'V', 'L', 'M', 'S', 'I', 'D', 'X', '4'};
// Within one disk sector, so that a header is written whole or not at all.
constexpr std::uint64_t kHeaderSize = 128;
constexpr std::size_t kHeaderFields = 9;
constexpr std::uint64_t kSlotSize = 16;
constexpr std::uint64_t kMinSlots = 1024;

std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// FNV-1a over the name without regard to case (the same folding as
// EqualNoCase); never 0, which marks a free slot.
std::uint64_t HashOf(std::string_view name) {
  const std::uint64_t h = Fnv1a(text::FoldCase(name));
  return h == 0 ? 1 : h;
}

}  // namespace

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

Identity IdentityOf(const struct stat& st) {
  auto ns = [](const timespec& t) {
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(t.tv_nsec);
  };
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

bool OpensSection(int fd, std::uint64_t offset, std::string_view name) {
  // Read from the byte before the line, or from the start of the file when
  // the line may follow a byte-order mark there.
  const std::uint64_t from = offset == kBom.size() ? 0 : offset == 0 ? 0 : offset - 1;
  const std::size_t lead = static_cast<std::size_t>(offset - from);
  std::string bytes;
  for (std::size_t want = 256;; want *= 2) {
    if (ReadAt(fd, from, lead + want, bytes) != 0 || bytes.size() < lead) return false;
    const std::string_view before = std::string_view(bytes).substr(0, lead);
    const bool lineStart = offset == 0 || (offset == kBom.size() && before == kBom) || before.back() == '\n';
    if (!lineStart) return false;
    const std::string_view line = std::string_view(bytes).substr(lead);
    const auto nl = line.find('\n');
    if (nl != std::string_view::npos || bytes.size() < lead + want) {
      const auto section = SectionOpenedBy(line.substr(0, nl));
      return section && !section->empty() && text::EqualNoCase(*section, name);
    }
  }
}

Index::Index(std::string path, bool writable) : path_(std::move(path)) {
  const int flags = O_CLOEXEC | O_NOFOLLOW | (writable ? O_RDWR | O_CREAT : O_RDONLY);
  fd_.reset(::open(path_.c_str(), flags, 0600));
  if (!fd_) return;
  std::string header;
  if (ReadAt(fd_.get(), 0, kHeaderSize, header) != 0 || header.size() != kHeaderSize ||
      std::memcmp(header.data(), kMagic, sizeof kMagic) != 0)
    return;
  std::uint64_t fields[kHeaderFields];
  std::memcpy(fields, header.data() + sizeof kMagic, sizeof fields);
  stamp_ = {fields[0], fields[1], fields[2], fields[3], fields[4]};
  slots_ = fields[5];
  used_ = fields[6];
  appending_ = fields[7] != 0;
  endMark_ = fields[8];
  valid_ = slots_ >= kMinSlots && (slots_ & (slots_ - 1)) == 0;
}

std::vector<std::uint64_t> Index::Find(int fileFd, std::string_view name) const {
  std::vector<std::uint64_t> found;
  if (!valid_) return found;
  const std::uint64_t hash = HashOf(name);
  for (std::uint64_t i = hash & (slots_ - 1), probes = 0; probes < slots_; i = (i + 1) & (slots_ - 1), ++probes) {
    const Slot slot = SlotAt(i);
    if (slot.hash == 0) break;
    if (slot.hash == hash && slot.offsetPlusOne > 0 && OpensSection(fileFd, slot.offsetPlusOne - 1, name))
      found.push_back(slot.offsetPlusOne - 1);
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool Index::Add(std::string_view name, std::uint64_t offset) {
  if ((used_ + 1) * 2 > slots_ && !Grow()) return false;
  const std::uint64_t hash = HashOf(name);
  std::uint64_t i = hash & (slots_ - 1);
  while (SlotAt(i).hash != 0) i = (i + 1) & (slots_ - 1);
  ++used_;
  return PutSlot(i, {hash, offset + 1});
}

bool Index::Repoint(std::string_view name, std::uint64_t from, std::uint64_t to) {
  const std::uint64_t i = SlotOf(name, from);
  return i == slots_ ? Add(name, to) : PutSlot(i, {HashOf(name), to + 1});
}

bool Index::Drop(std::string_view name, std::uint64_t offset) {
  const std::uint64_t i = SlotOf(name, offset);
  return i == slots_ || PutSlot(i, {HashOf(name), 0});
}

namespace {

// The last sector of the first `size` bytes of the file: the records that end
// there, their identifiers and times, are as good as the file's own, where a
// new file that took the inode of a removed one holds others.
std::optional<std::uint64_t> EndMark(int fileFd, std::uint64_t size) {
  constexpr std::uint64_t kSector = 512;
  const std::uint64_t from = size < kSector ? 0 : size - kSector;
  std::string bytes;
  if (ReadAt(fileFd, from, size - from, bytes) != 0 || bytes.size() != size - from) return std::nullopt;
  return Fnv1a(bytes);
}

}  // namespace

std::optional<std::uint64_t> Index::AppendingAt(int fileFd, const Identity& file) const {
  if (!fd_ || !valid_ || !appending_ || file.dev != stamp_.dev || file.ino != stamp_.ino || file.size < stamp_.size ||
      EndMark(fileFd, stamp_.size) != endMark_)
    return std::nullopt;
  return stamp_.size;
}

bool Index::BeginAppend(int fileFd) {
  if (appending_) return true;
  const std::optional<std::uint64_t> mark = EndMark(fileFd, stamp_.size);
  if (!mark) return false;
  appending_ = true;
  endMark_ = *mark;
  return WriteAt(fd_.get(), 0, Header()) == 0;
}

bool Index::Stamp(const Identity& file) {
  stamp_ = file;
  appending_ = false;
  return WriteAt(fd_.get(), 0, Header()) == 0;
}

bool Index::Rebuild(std::string_view text, const Identity& file) {
  std::vector<Slot> entries;
  std::size_t pos = text.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
  while (pos < text.size()) {
    const std::size_t nl = text.find('\n', pos);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    if (auto name = SectionOpenedBy(text.substr(pos, end - pos)); name && !name->empty())
      entries.push_back({HashOf(*name), pos + 1});
    pos = end + 1;
  }
  std::uint64_t slots = kMinSlots;
  while (slots < entries.size() * 4) slots *= 2;
  stamp_ = file;
  appending_ = false;
  return WriteTable(slots, entries);
}

Index::Slot Index::SlotAt(std::uint64_t i) const {
  std::uint64_t slot[2] = {0, 0};
  if (::pread(fd_.get(), slot, sizeof slot, static_cast<off_t>(kHeaderSize + i * kSlotSize)) !=
      static_cast<ssize_t>(sizeof slot))
    return {};
  return {slot[0], slot[1]};
}

bool Index::PutSlot(std::uint64_t i, const Slot& slot) {
  const std::uint64_t bytes[2] = {slot.hash, slot.offsetPlusOne};
  return WriteAt(fd_.get(), kHeaderSize + i * kSlotSize,
                 std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes)) == 0;
}

std::uint64_t Index::SlotOf(std::string_view name, std::uint64_t offset) const {
  const std::uint64_t hash = HashOf(name);
  for (std::uint64_t i = hash & (slots_ - 1), probes = 0; probes < slots_; i = (i + 1) & (slots_ - 1), ++probes) {
    const Slot slot = SlotAt(i);
    if (slot.hash == 0) break;
    if (slot.hash == hash && slot.offsetPlusOne == offset + 1) return i;
  }
  return slots_;
}

std::string Index::Header() const {
  char header[kHeaderSize] = {};
  std::memcpy(header, kMagic, sizeof kMagic);
  const std::uint64_t fields[kHeaderFields] = {stamp_.dev, stamp_.ino, stamp_.size,          stamp_.mtime, stamp_.ctime,
                                               slots_,     used_,      appending_ ? 1u : 0u, endMark_};
  static_assert(sizeof kMagic + sizeof fields <= kHeaderSize);
  std::memcpy(header + sizeof kMagic, fields, sizeof fields);
  return std::string(header, sizeof header);
}

bool Index::Grow() {
  std::string table;
  if (ReadAt(fd_.get(), kHeaderSize, slots_ * kSlotSize, table) != 0) return false;
  std::vector<Slot> entries;
  for (std::uint64_t i = 0; i + kSlotSize <= table.size(); i += kSlotSize) {
    Slot slot;
    std::memcpy(&slot.hash, table.data() + i, sizeof slot.hash);
    std::memcpy(&slot.offsetPlusOne, table.data() + i + sizeof slot.hash, sizeof slot.offsetPlusOne);
    if (slot.hash != 0 && slot.offsetPlusOne != 0) entries.push_back(slot);  // dropped slots go
  }
  std::uint64_t slots = slots_ * 2;
  while (slots < entries.size() * 4) slots *= 2;
  return WriteTable(slots, entries);
}

// A new table replaces the old file at once: a reader sees one or the other.
bool Index::WriteTable(std::uint64_t slots, const std::vector<Slot>& entries) {
  std::vector<std::uint64_t> table(slots * 2, 0);
  for (const Slot& entry : entries) {
    std::uint64_t i = entry.hash & (slots - 1);
    while (table[i * 2] != 0) i = (i + 1) & (slots - 1);
    table[i * 2] = entry.hash;
    table[i * 2 + 1] = entry.offsetPlusOne;
  }
  slots_ = slots;
  used_ = entries.size();
  std::string content = Header();
  content.append(reinterpret_cast<const char*>(table.data()), table.size() * sizeof(std::uint64_t));
  // Written a page at a time, the table stays in small pages of the page
  // cache, so each later write of a slot or of the header touches one page;
  // a file written in one piece is cached in large pages, which the kernel
  // walks block by block on every small write into them.
  constexpr std::size_t kPage = 4096;
  fileio::UniqueFd out;
  std::string tempPath;
  if (fileio::BeginReplacement(path_, 0600, out, tempPath) != 0) return false;
  for (std::size_t at = 0; at < content.size(); at += kPage) {
    if (WriteAt(out.get(), at, std::string_view(content).substr(at, kPage)) != 0) {
      fileio::AbandonReplacement(out, tempPath);
      return false;
    }
  }
  if (fileio::FinishReplacement(path_, out, tempPath) != 0) return false;
  fd_.reset(::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  valid_ = static_cast<bool>(fd_);
  return valid_;
}

}  // namespace platform::section_index
