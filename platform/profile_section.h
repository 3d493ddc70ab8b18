// INI files that hold one section per record and grow without end, such as
// the audit trail: a write touches one section and costs the same whatever
// the file's size.
//
// The file keeps the Windows INI format and the promises of profile.h: every
// write happens under the file's exclusive lock and is atomic for readers
// (they take the shared lock), and no update of another process is lost. A
// hidden index beside the file (".<name>.idx") tells where each section
// starts; it carries the identity of the file it describes and is rebuilt
// from the file whenever that no longer matches, so a file edited by anyone
// else is never misread. A change that shrinks a
// section is written in place, the bytes it frees kept as a blank line of the
// section that readers skip and later growth takes back, so a retry never
// moves the sections after it; growth beyond those blanks is written in place
// from the section to the end of the file in one write.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using ProfileKeys = std::vector<std::pair<std::string, std::string>>;

// Sets each key of `keys`, in order, in `section`, as one write: a reader
// sees all of them or none. The section is added at the end of the file when
// missing. Same name and value rules as WriteProfileString; a new file gets
// exactly `modeIfNew`. False when the file cannot be written (a link
// included) or a name or value is refused. Never throws.
bool WriteProfileSection(const std::string& file, std::string_view section, const ProfileKeys& keys,
                         mode_t modeIfNew = 0600);

// What GetProfileString reads, found through the index.
std::string GetProfileSectionString(const std::string& file, std::string_view section, std::string_view key,
                                    std::string_view defaultValue = {}, std::size_t bufferSize = 255);

// The hidden index kept beside `file`.
std::string SectionIndexFile(const std::string& file);

// Whether the file holds the section.
bool HasProfileSection(const std::string& file, std::string_view section);

}  // namespace platform
