// INI files that hold one section per record and grow without end, such as
// the audit trail: a write touches one record and costs the same whatever
// the file's size.
//
// The file keeps the INI format and the promises of profile.h: every write
// happens under the file's exclusive lock, readers take the shared lock, no
// update of another process is lost, and a write stopped at any byte (a
// kill, a power cut) leaves every record as it was before or as it is after,
// never part of each. A write never touches the bytes of another record:
//  - a new record is added at the end of the file, with a line of blanks as
//    room to grow; it is written without its name and named by one byte
//    once whole;
//  - a change that stays within the record's bytes (its room included) and
//    within one 512-byte sector is written there in one write; a record that
//    shrinks keeps the bytes it frees as blanks;
//  - any other change writes a new copy of the record at the end of the file,
//    then takes the old copy (and any later one of the same name) out of
//    reading by one byte, which turns its header into that of a section
//    named "" (a name no writer takes): the old copy is read until then, the
//    new one from then on.
// A hidden index beside the file (".<name>.idx") tells where each section
// starts; it carries the identity of the file it describes and is rebuilt
// from the file whenever that no longer matches (another hand edited it, or
// a writer stopped before it had brought the index up to date), so the file
// is never misread. One stop costs no rebuild: a writer says in the index
// that it is about to append, so that what a stop leaves of the append (a
// torn tail: a record cut short or not yet named, a line end cut after its
// CR) is known for what it is. Nobody reads a torn tail, the index keeps
// serving every reader, and the next writer cuts the tail off under its lock
// before it writes, touching no other byte. A file with lines ended by a CR
// alone gets no index and is written anew whole; a CR that ends the file is
// no such line end, since a stop between a CR and its LF leaves one, and the
// next writer gives it its LF.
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
