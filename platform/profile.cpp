#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/internal/fileio.h"
#include "platform/profile_text.h"
#include "platform/text.h"

namespace platform {
namespace {

using fileio::UniqueFd;

constexpr std::string_view kBlanks = text::kProfileBlanks;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

using text::CutToChars;
using text::EqualNoCase;
using text::Trim;

struct Line {
  std::size_t textStart;   // offset of the line's text (after a byte-order mark)
  std::size_t end;         // offset just past the line end
  std::string_view text;   // without the line end
  std::string_view eol;    // "\r\n", "\n", or "" for a last line without one
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t pos = text.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
  while (pos < text.size()) {
    std::size_t brk = text.find_first_of("\r\n", pos);
    if (brk == std::string_view::npos) {
      lines.push_back({pos, text.size(), text.substr(pos), {}});
      break;
    }
    std::size_t end = brk + 1;
    if (text[brk] == '\r' && end < text.size() && text[end] == '\n') ++end;
    lines.push_back({pos, end, text.substr(pos, brk - pos), text.substr(brk, end - brk)});
    pos = end;
  }
  return lines;
}

enum class Kind { Blank, Comment, Section, Entry };

struct Parsed {
  Kind kind;
  std::string_view name;   // section name or key
  std::string_view value;  // trimmed, quotes kept
};

Parsed Classify(std::string_view lineText) {
  std::string_view t = Trim(lineText);
  if (t.empty()) return {Kind::Blank, {}, {}};
  if (t.front() == ';') return {Kind::Comment, {}, {}};
  if (t.front() == '[') {
    std::string_view inner = t.substr(1);
    return {Kind::Section, Trim(inner.substr(0, inner.find(']'))), {}};
  }
  auto eq = t.find('=');
  if (eq == std::string_view::npos) return {Kind::Entry, t, {}};
  return {Kind::Entry, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

// Where a key lives: only the first section of the name counts, and within
// it the first line of the key.
struct Location {
  bool sectionFound = false;
  std::size_t lastLineOfSection = 0;  // last non-blank line, the header at least
  std::optional<std::size_t> entry;
  std::string_view value;
};

std::string_view TextOf(const Line& line) { return line.text; }
std::string_view TextOf(std::string_view line) { return line; }

// `lines`: the file's lines, or their texts alone.
template <typename Lines>
Location Find(const Lines& lines, std::string_view section, std::string_view key) {
  Location where;
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Parsed p = Classify(TextOf(lines[i]));
    if (p.kind == Kind::Section) {
      if (inside) break;
      if (EqualNoCase(p.name, section)) {
        inside = where.sectionFound = true;
        where.lastLineOfSection = i;
      }
      continue;
    }
    if (!inside || p.kind == Kind::Blank) continue;
    where.lastLineOfSection = i;
    if (p.kind == Kind::Entry && !where.entry && EqualNoCase(p.name, key)) {
      where.entry = i;
      where.value = p.value;
    }
  }
  return where;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The value found, or else the default without its trailing blanks; at most
// `bufferSize` - 1 characters of either.
std::string ValueOr(const Location& where, std::string_view defaultValue, std::size_t bufferSize) {
  const std::size_t maxChars = bufferSize == 0 ? 0 : bufferSize - 1;
  if (where.entry) return std::string(CutToChars(Unquote(where.value), maxChars));
  auto last = defaultValue.find_last_not_of(' ');
  return std::string(CutToChars(
      last == std::string_view::npos ? std::string_view{} : defaultValue.substr(0, last + 1), maxChars));
}

std::optional<std::string> ReadShared(const std::string& file) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd || fileio::Lock(fd.get(), LOCK_SH) != 0) return std::nullopt;
  std::string text;
  if (fileio::ReadAll(fd.get(), text) != 0) return std::nullopt;
  return text;
}

struct Edit {
  enum Action { Keep, Set, Remove } action = Keep;
  std::string value;
};

// Setting `value`, or removing the key when there is none.
Edit EditFor(std::optional<std::string_view> value) {
  if (!value) return {Edit::Remove, {}};
  return {Edit::Set, std::string(*value)};
}

// A value stays on its line.
bool ValidValue(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool SafeName(std::string_view name, std::string_view forbidden) {
  return !name.empty() && name.find_first_of(forbidden) == std::string_view::npos;
}

bool ValidRequest(std::string_view section, std::string_view key) {
  return SafeName(section, std::string_view("\r\n\0]", 4)) &&
         SafeName(key, std::string_view("\r\n\0=", 4)) && key.front() != '[' && key.front() != ';';
}

// The text after the edit, or nullopt when the edit changes nothing.
// `fileEol`, when given, is the line end of the file `text` is part of.
std::optional<std::string> ApplyEdit(std::string_view text, std::string_view section,
                                     std::string_view key, const Edit& edit, std::string_view fileEol = {}) {
  if (edit.action == Edit::Keep) return std::nullopt;
  std::vector<Line> lines = SplitLines(text);
  std::string_view eol = "\r\n";
  for (const Line& l : lines)
    if (!l.eol.empty()) {
      eol = l.eol;
      break;
    }
  if (!fileEol.empty()) eol = fileEol;
  Location where = Find(lines, section, key);
  std::string out;
  if (where.entry) {
    const Line& l = lines[*where.entry];
    out.append(text.substr(0, l.textStart));
    if (edit.action == Edit::Set) {
      // Keep the line's indentation and the key as the file spells it.
      std::string_view t = l.text;
      std::size_t indent = t.find_first_not_of(kBlanks);
      out.append(t.substr(0, indent)).append(Classify(t).name).append("=").append(edit.value);
      out.append(l.eol);
    }
    out.append(text.substr(l.end));
  } else if (edit.action == Edit::Remove) {
    return std::nullopt;
  } else if (where.sectionFound) {
    const Line& l = lines[where.lastLineOfSection];
    out.append(text.substr(0, l.end));
    if (l.eol.empty()) out.append(eol);
    out.append(key).append("=").append(edit.value).append(eol);
    out.append(text.substr(l.end));
  } else {
    out.append(text);
    if (!lines.empty() && lines.back().eol.empty()) out.append(eol);
    out.append("[").append(section).append("]").append(eol);
    out.append(key).append("=").append(edit.value).append(eol);
  }
  if (out == text) return std::nullopt;
  return out;
}

// Writes the bytes in which `updated` differs from `text`, the file's whole
// content, into the file itself: for an edit that keeps the length (a counter
// from 41 to 42) and changes bytes of one disk sector only. A sector is
// written whole or not at all, so a crash leaves the old value or the new, as
// a rename would, and readers, who take the shared lock, never see it half
// done. It costs a fraction of a replacement: no new file, no rename, and on
// ext4 no forced write-back of the new file and no freeing of the old. False
// when the edit does not qualify or the write did not go through whole (the
// caller then replaces the file, which also mends a short write).
bool OverwriteInPlace(int lockedFd, std::string_view text, std::string_view updated) {
  constexpr std::size_t kSector = 512;
  if (updated.size() != text.size()) return false;
  std::size_t first = 0, end = text.size();
  while (first < end && text[first] == updated[first]) ++first;
  while (end > first && text[end - 1] == updated[end - 1]) --end;
  if (first == end) return true;
  if (first / kSector != (end - 1) / kSector) return false;
  // Writing needs a descriptor of its own: the lock was taken on one opened
  // for reading. Reopened through /proc, it is the same file for certain.
  UniqueFd out(::open(fileio::ProcFdPath(lockedFd).c_str(), O_WRONLY | O_CLOEXEC));
  if (!out) return false;
  const std::size_t length = end - first;
  return ::pwrite(out.get(), updated.data() + first, length, static_cast<off_t>(first)) ==
         static_cast<ssize_t>(length);
}

// Runs `decide` on the current value under the file's exclusive lock and
// writes the result. The lock lives on the file itself; since a write that
// does not overwrite in place renames a new file into place, a writer that
// waited on a file that has since been replaced lets go and locks the new
// one. Settings live beside the module, where a planted link must never
// redirect a write: a link is refused, never followed. An empty file reads as
// a missing one, so it may appear at once.
bool Modify(const std::string& file, std::string_view section, std::string_view key,
            const std::function<Edit(const std::string&)>& decide, mode_t modeIfNew) {
  section = Trim(section);
  key = Trim(key);
  if (!ValidRequest(section, key)) return false;
  bool created = false;
  UniqueFd fd = fileio::OpenLocked(file, O_RDONLY, LOCK_EX, modeIfNew, &created);
  if (!fd) return false;
  fileio::RemoveUnlessKept removeNew(file, created);
  struct stat held {};
  if (::fstat(fd.get(), &held) != 0) return false;
  std::string text;
  if (fileio::ReadAll(fd.get(), text) != 0) return false;

  std::vector<Line> lines = SplitLines(text);
  Location where = Find(lines, section, key);
  Edit edit = decide(std::string(Unquote(where.value)));
  std::optional<std::string> updated = ApplyEdit(text, section, key, edit);
  if (!updated) return true;
  if (!created && !(held.st_mode & S_IWUSR)) return false;  // read-only file
  // Settings may hold a password: a rewrite leaves them to their owner, so a
  // file open to others is replaced by one that is not.
  constexpr mode_t kOthersAccess = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
  if (!created && !(held.st_mode & kOthersAccess) && OverwriteInPlace(fd.get(), text, *updated)) return true;
  const mode_t ownerOnly = held.st_mode & 07777 & ~kOthersAccess;
  if (fileio::ReplaceFile(file, *updated, ownerOnly, held.st_uid, held.st_gid) != 0) return false;
  removeNew.Keep();
  return true;
}

}  // namespace

std::string GetProfileString(const std::string& file, std::string_view section,
                             std::string_view key, std::string_view defaultValue,
                             std::size_t bufferSize) {
  return ProfileReading(file).Get(section, key, defaultValue, bufferSize);
}

ProfileReading::ProfileReading(const std::string& file) : text_(ReadShared(file).value_or(std::string())) {
  const std::vector<Line> lines = SplitLines(text_);
  lines_.reserve(lines.size());
  for (const Line& line : lines) lines_.push_back(line.text);
}

std::string ProfileReading::Get(std::string_view section, std::string_view key, std::string_view defaultValue,
                                std::size_t bufferSize) const {
  return ValueOr(Find(lines_, Trim(section), Trim(key)), defaultValue, bufferSize);
}

bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::optional<std::string_view> value, mode_t modeIfNew) {
  if (value && !ValidValue(*value)) return false;
  try {
    const Edit edit = EditFor(value);
    return Modify(file, section, key, [&](const std::string&) { return edit; }, modeIfNew);
  } catch (...) {
    return false;
  }
}

bool UpdateProfileString(const std::string& file, std::string_view section, std::string_view key,
                         const std::function<std::optional<std::string>(const std::string& current)>& update,
                         mode_t modeIfNew) {
  bool valueRejected = false;
  bool ok = Modify(
      file, section, key,
      [&](const std::string& current) {
        Edit edit;
        if (std::optional<std::string> next = update(current)) {
          if (!ValidValue(*next)) {
            valueRejected = true;
            return edit;
          }
          edit.action = Edit::Set;
          edit.value = std::move(*next);
        }
        return edit;
      },
      modeIfNew);
  return ok && !valueRejected;
}


// For readers and writers that work on one section's text at a time (see
// profile_section.h): the same line rules as the whole-file routines above.
std::optional<std::string> EditProfileText(std::string_view text, std::string_view section,
                                           std::string_view key, std::optional<std::string_view> value,
                                           std::string_view fileEol) {
  section = Trim(section);
  key = Trim(key);
  if (!ValidRequest(section, key)) return std::nullopt;
  if (value && !ValidValue(*value)) return std::nullopt;
  return ApplyEdit(text, section, key, EditFor(value), fileEol).value_or(std::string(text));
}

std::optional<std::string_view> SectionOpenedBy(std::string_view line) {
  const Parsed p = Classify(line);
  if (p.kind != Kind::Section) return std::nullopt;
  return p.name;
}

bool ProfileHasSection(std::string_view text, std::string_view section) {
  return Find(SplitLines(text), Trim(section), {}).sectionFound;
}

std::string ProfileStringOf(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view defaultValue, std::size_t bufferSize) {
  return ValueOr(Find(SplitLines(text), Trim(section), Trim(key)), defaultValue, bufferSize);
}

}  // namespace platform
