/*
 * Checks reading, writing and updating of INI files, mostly through tables of cases that become
 * one test per row. Read rows compare a value with the expected text; write rows compare the whole
 * file byte for byte, so an edit that disturbs another line shows. Other tests cover what is
 * refused, file modes, links and edits made in place. ProfileConcurrency starts helper processes
 * that raise one counter while a thread here keeps reading it.
 */
#include "platform/profile.h"

#include <sys/stat.h>

#include <atomic>
#include <ostream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;

// One file content and one lookup in it. The name also becomes the test's name, so it may hold
// only letters, digits and underscores.
struct ReadCase {
  const char* name;
  std::string text;
  const char* section;
  const char* key;
  std::string expected;  // read with default "dflt"
};

// Listings name the row, never its bytes.
void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.name; }

// Both tables below, Table and Fixups, feed this one fixture and its single test body.
class ProfileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, ReadsTheFirstMatchTrimmedUnquotedAndCut) {
  TempFolder folder;
  const ReadCase& c = GetParam();
  // The text goes to disk as raw bytes, so the line ends and marks of a row reach the reader as
  // written.
  WriteFile(folder / "a.ini", c.text);
  EXPECT_EQ(platform::GetProfileString(folder / "a.ini", c.section, c.key, "dflt"), c.expected);
}

const std::string k300(300, 'x');
// Each ñ takes two bytes in UTF-8, so this is 300 characters in 600 bytes. A cut at 254 characters
// keeps 508 bytes, whereas one that counted bytes would keep 127 letters.
const std::string kEnye300 = [] {
  std::string s;
  for (int i = 0; i < 300; ++i) s += "\xC3\xB1";  // ñ
  return s;
}();

// Names match without regard to case and the first match wins. A key missing from the first
// section of a name is not looked for in a second one of the same name. Blanks and then one pair
// of equal quotes are dropped before the cut to 254 characters: for a quoted value of 300 x,
// cutting first would leave an unmatched quote and 253 x. An empty value counts as found, so the
// default is not used for it.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileRead,
    testing::Values(
        ReadCase{"Plain", "[S]\r\nK=v\r\n", "S", "K", "v"},
        ReadCase{"CaseOfSectionAndKey", "[sEcCiOn]\nClAvE=v\n", "SECCION", "clave", "v"},
        ReadCase{"LfOnlyAndNoFinalLineEnd", "[S]\nA=1\nK=v", "S", "K", "v"},
        ReadCase{"FirstKeyWins", "[S]\nK=1\nk=2\n", "S", "K", "1"},
        ReadCase{"FirstSectionWins", "[S]\nK=1\n[s]\nK=2\n", "S", "K", "1"},
        ReadCase{"OnlyFirstSectionOfNameCounts", "[S]\nA=1\n[S]\nK=2\n", "S", "K", "dflt"},
        ReadCase{"KeyOfOtherSection", "[T]\nK=1\n[S]\nA=2\n", "S", "K", "dflt"},
        ReadCase{"KeyBeforeAnySection", "K=1\n[S]\nA=2\n", "S", "K", "dflt"},
        ReadCase{"Trimmed", "[S]\r\n  K \t=\t  a b \t\r\n", "S", "K", "a b"},
        ReadCase{"SectionNameTrimmed", "  [ S ]  \nK=v\n", "S", "K", "v"},
        ReadCase{"DoubleQuotesDropped", "[S]\nK= \" a \" \n", "S", "K", " a "},
        ReadCase{"SingleQuotesDropped", "[S]\nK='x'\n", "S", "K", "x"},
        ReadCase{"OnlyOnePairDropped", "[S]\nK=\"\"x\"\"\n", "S", "K", "\"x\""},
        ReadCase{"UnmatchedQuoteKept", "[S]\nK=\"x'\n", "S", "K", "\"x'"},
        ReadCase{"LoneQuoteKept", "[S]\nK=\"\n", "S", "K", "\""},
        ReadCase{"EqualsInValue", "[S]\nK=a=b\n", "S", "K", "a=b"},
        ReadCase{"EmptyValueIsNotMissing", "[S]\nK=\n", "S", "K", ""},
        ReadCase{"BlankValueIsEmpty", "[S]\r\nK=   \r\n", "S", "K", ""},
        ReadCase{"CommentLineIgnored", "[S]\n;K=v\n", "S", "K", "dflt"},
        ReadCase{"MissingSection", "[T]\nK=v\n", "S", "K", "dflt"},
        ReadCase{"MissingKey", "[S]\nA=v\n", "S", "K", "dflt"},
        ReadCase{"EmptyFile", "", "S", "K", "dflt"},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[S]\r\nK=v\r\n", "S", "K", "v"},
        ReadCase{"ByteOrderMarkBeforeAComment", "\xEF\xBB\xBF; nota\r\n[S]\r\nK=v\r\n", "S", "K", "v"},
        // Only the file's first bytes can be a mark: elsewhere they are text,
        // and that line opens no section.
        ReadCase{"ByteOrderMarkOnlyAtTheStart", "[T]\r\nK=1\r\n\xEF\xBB\xBF[S]\r\nK=v\r\n", "S", "K", "dflt"},
        ReadCase{"CutTo254", "[S]\nK=" + k300 + "\n", "S", "K", k300.substr(0, 254)},
        ReadCase{"CutCountsCharacters", "[S]\nK=" + kEnye300 + "\n", "S", "K", kEnye300.substr(0, 508)},
        ReadCase{"QuotesGoBeforeTheCut", "[S]\nK=\"" + k300 + "\"\n", "S", "K", k300.substr(0, 254)}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A CR alone ends a line too.
INSTANTIATE_TEST_SUITE_P(
    Fixups, ProfileRead,
    testing::Values(ReadCase{"CrOnly", "[S]\rA=1\rK=v\r", "S", "K", "v"},
                    ReadCase{"CrOnlySectionAfterSection", "[T]\rK=1\r[S]\rK=2\r", "S", "K", "2"},
                    ReadCase{"CrOnlyValueEndsAtTheCr", "[S]\rK=a b\rL=c", "S", "K", "a b"},
                    ReadCase{"CrOnlyCommentIsItsOwnLine", "[S]\r;note\rK=v", "S", "K", "v"},
                    ReadCase{"MixedLineEnds", "[S]\r\nA=1\rK=v\nL=w\r\n", "S", "L", "w"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(ProfileReadOther, MissingFileGivesDefault) {
  TempFolder folder;
  EXPECT_EQ(platform::GetProfileString(folder / "none.ini", "S", "K", "d"), "d");
  // Without a default argument a missing value reads as empty.
  EXPECT_EQ(platform::GetProfileString(folder / "none.ini", "S", "K"), "");
  // A missing folder is treated like a missing file, and the default loses its trailing blanks as
  // a value would.
  EXPECT_EQ(platform::GetProfileString(folder / "none/x.ini", "S", "K", "d  "), "d");
}

TEST(ProfileReadOther, BufferSizeCutsValueAndDefault) {
  TempFolder folder;
  WriteFile(folder / "a.ini", "[S]\nK=abcdef\n");
  // The size counts a terminator, as for a C buffer: 4 leaves room for three characters.
  EXPECT_EQ(platform::GetProfileString(folder / "a.ini", "S", "K", "", 4), "abc");
  EXPECT_EQ(platform::GetProfileString(folder / "a.ini", "S", "X", "uvwxyz", 4), "uvw");
  // Size 0 has no room for anything and gives an empty string instead of an error.
  EXPECT_EQ(platform::GetProfileString(folder / "a.ini", "S", "K", "", 0), "");
}

// Many keys from one reading: all of them from the version of the file that
// was read, a later rewrite seen only by a new reading.
TEST(ProfileReadOther, OneReadingServesEveryKeyOfThatVersion) {
  TempFolder folder;
  const std::string file = folder / "a.ini";
  WriteFile(file, "[S]\nK=1\nL=2\n[T]\nK=3\n");
  // The reading is taken before the write below, so it must go on giving 1 for K.
  const platform::ProfileReading reading(file);
  ASSERT_TRUE(platform::WriteProfileString(file, "S", "K", "changed"));
  // Get follows the same rules as GetProfileString: names in either case, and a default that is
  // trimmed.
  EXPECT_EQ(reading.Get("s", "k", "d"), "1");
  EXPECT_EQ(reading.Get("S", "L"), "2");
  EXPECT_EQ(reading.Get("T", "K"), "3");
  EXPECT_EQ(reading.Get("T", "X", "d  "), "d");
  // A new reading sees the rewrite, which shows that the write did reach the file.
  EXPECT_EQ(platform::ProfileReading(file).Get("S", "K"), "changed");
  EXPECT_EQ(platform::ProfileReading(folder / "none.ini").Get("S", "K", "d"), "d");
}

// One edit, with the complete file content before and after it.
struct WriteCase {
  const char* name;
  std::string before;  // "<none>": no file
  const char* section;
  const char* key;
  // No value means that the key is deleted; an empty string keeps the key with nothing after the
  // equals sign.
  std::optional<std::string> value;
  std::string after;  // "<none>": still no file
};

class ProfileWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyItsLine) {
  TempFolder folder;
  const WriteCase& c = GetParam();
  const std::string file = folder / "a.ini";
  if (c.before != "<none>") WriteFile(file, c.before);
  // The view points into the row's own string, which outlives the call.
  std::optional<std::string_view> value;
  if (c.value) value = *c.value;
  ASSERT_TRUE(platform::WriteProfileString(file, c.section, c.key, value));
  // A file that does not exist is turned into the marker, so that rows which must create nothing
  // can say so.
  EXPECT_EQ(std::filesystem::exists(file) ? ReadFile(file) : "<none>", c.after);
  // Nothing but the target file is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}),
            c.after == "<none>" ? 0 : 1);
}

// Holds what an edit could disturb: a comment, indented keys, blanks around the equals sign, a
// quoted value, blank lines between sections and a last line without a line end.
const std::string kMixed =
    "; cabecera\r\n[Otra]\r\n  X = 1 \r\n\r\n[Seccion]\r\n\tclave = \"viejo\"  \r\nZ=9\r\n\r\n[Fin]\r\nF=0";

// A replaced line keeps its indentation and the file's spelling of the key, but loses its quotes
// and the blanks around them. A new key goes after the last key of its section, ahead of the blank
// line that follows. Added lines use the line end of the file, CRLF in a new one, and an
// unterminated last line is ended first. In the sector rows, 500 bytes of padding put "12" at
// bytes 511 and 512, and 600 put it at 611 and 612.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileWrite,
    testing::Values(
        WriteCase{"ReplaceInPlaceKeepsEveryOtherByte", kMixed, "SECCION", "Clave", "nuevo",
                  "; cabecera\r\n[Otra]\r\n  X = 1 \r\n\r\n[Seccion]\r\n\tclave=nuevo\r\nZ=9\r\n\r\n[Fin]\r\nF=0"},
        WriteCase{"AddKeyAtEndOfSection", kMixed, "seccion", "Nueva", "v",
                  "; cabecera\r\n[Otra]\r\n  X = 1 \r\n\r\n[Seccion]\r\n\tclave = \"viejo\"  \r\nZ=9\r\nNueva=v\r\n\r\n[Fin]\r\nF=0"},
        WriteCase{"AddKeyToLastSectionWithoutFinalLineEnd", kMixed, "Fin", "G", "1", kMixed + "\r\nG=1\r\n"},
        WriteCase{"AddSectionAtEnd", kMixed, "Nueva", "K", "v", kMixed + "\r\n[Nueva]\r\nK=v\r\n"},
        WriteCase{"AddKeyToEmptySection", "[S]\n[T]\nB=2\n", "S", "K", "v", "[S]\nK=v\n[T]\nB=2\n"},
        WriteCase{"CrFileReplacesInPlace", "[S]\rA=1\rK=v\r[T]\rK=2\r", "S", "K", "w", "[S]\rA=1\rK=w\r[T]\rK=2\r"},
        WriteCase{"CrFileAddsKeyToItsSection", "[S]\rA=1\r[T]\rB=2", "S", "K", "v", "[S]\rA=1\rK=v\r[T]\rB=2"},
        WriteCase{"CrFileAddsSectionAfterLastLine", "[T]\rB=2\r", "S", "K", "v", "[T]\rB=2\r[S]\rK=v\r"},
        WriteCase{"LfFileKeepsLf", "[T]\nB=2\n", "S", "K", "v", "[T]\nB=2\n[S]\nK=v\n"},
        WriteCase{"NewFileUsesCrLf", "<none>", "S", "K", "v", "[S]\r\nK=v\r\n"},
        WriteCase{"EmptyValueKeepsKey", "[S]\nK=v\n", "S", "K", "", "[S]\nK=\n"},
        WriteCase{"DeleteKey", "[S]\nA=1\nK=v\nB=2\n", "S", "k", std::nullopt, "[S]\nA=1\nB=2\n"},
        WriteCase{"DeleteLastLine", "[S]\nA=1\nK=v", "S", "K", std::nullopt, "[S]\nA=1\n"},
        WriteCase{"DeleteMissingKeyChangesNothing", "[S]\nA=1", "S", "K", std::nullopt, "[S]\nA=1"},
        WriteCase{"DeleteInMissingFileCreatesNothing", "<none>", "S", "K", std::nullopt, "<none>"},
        WriteCase{"ByteOrderMarkKept", "\xEF\xBB\xBF[S]\r\nK=1\r\n", "S", "K", "2", "\xEF\xBB\xBF[S]\r\nK=2\r\n"},
        WriteCase{"ByteOrderMarkAloneGetsTheSectionAfterIt", "\xEF\xBB\xBF", "S", "K", "v", "\xEF\xBB\xBF[S]\r\nK=v\r\n"},
        WriteCase{"ByteOrderMarkFileGetsANewSectionAtItsEnd", "\xEF\xBB\xBF[S]\nK=1\n", "T", "K", "v",
                  "\xEF\xBB\xBF[S]\nK=1\n[T]\nK=v\n"},
        // Same length, its two changed bytes on either side of a 512-byte boundary.
        WriteCase{"SameLengthAcrossASectorBoundary", "[S]\r\nP=" + std::string(500, 'x') + "\r\nK=12\r\nZ=9\r\n", "S",
                  "K", "34", "[S]\r\nP=" + std::string(500, 'x') + "\r\nK=34\r\nZ=9\r\n"},
        WriteCase{"SameLengthPastTheFirstSector", "[S]\r\nP=" + std::string(600, 'x') + "\r\nK=12\r\nZ=9\r\n", "S",
                  "K", "34", "[S]\r\nP=" + std::string(600, 'x') + "\r\nK=34\r\nZ=9\r\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// An edit is written into the file itself only where one write leaves the
// old bytes or the new: the same length, every changed byte inside one
// 512-byte sector, and a file that only its owner may read or write. Any
// other edit replaces the file with a new one (a new inode), which a handle
// opened before never sees.
struct InPlaceCase {
  const char* name;
  std::size_t padding;  // "P=" and this many bytes come before K
  // The mode the file has before the edit; the rows other than 0600 give access to somebody else
  // and must lead to a replacement.
  mode_t mode;
  const char* value;    // K was "12"
  // Whether the file must keep its inode, the sign that it was edited rather than replaced.
  bool inPlace;
};

class ProfileInPlace : public testing::TestWithParam<InPlaceCase> {};

// Padding 499 puts the value at bytes 510 and 511, inside the first sector, and 501 puts it at 512
// and 513, inside the second. Padding 500 splits it over 511 and 512: "34" changes both bytes and
// needs a new file, while "22" changes byte 511 alone and can be written in place.
TEST_P(ProfileInPlace, OnlyWhereOneSectorWriteHoldsTheEdit) {
  TempFolder folder;
  const InPlaceCase& c = GetParam();
  const std::string file = folder / "a.ini";
  const std::string head = "[S]\r\nP=" + std::string(c.padding, 'x') + "\r\nK=";
  WriteFile(file, head + "12\r\nZ=9\r\n");
  // The mode is set explicitly, so the umask cannot change what the row asks for.
  ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
  struct stat before {}, after {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  ASSERT_TRUE(platform::WriteProfileString(file, "S", "K", c.value));
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // The same inode before and after means that the bytes were written into the existing file.
  EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace) << "the value starts at byte " << head.size();
  EXPECT_EQ(ReadFile(file), head + c.value + "\r\nZ=9\r\n");
  // Both ways of writing end at 0600: the rows that start at 0644 or 0620 lose the access of
  // others.
  EXPECT_EQ(after.st_mode & 0777, 0600u);
}

// "[S]\r\nP=" is 7 bytes and "\r\nK=" 4 more: the value "12" starts at
// byte 11 + padding, and both its bytes change.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileInPlace,
    testing::Values(InPlaceCase{"SameLengthInTheFirstSector", 10, 0600, "34", true},
                    InPlaceCase{"EndingOnTheFirstSectorsLastByte", 499, 0600, "34", true},
                    InPlaceCase{"AcrossTheFirstSectorBoundary", 500, 0600, "34", false},
                    InPlaceCase{"StartingTheSecondSector", 501, 0600, "34", true},
                    InPlaceCase{"OnlyTheByteBeforeTheBoundaryChanged", 500, 0600, "22", true},
                    InPlaceCase{"Longer", 10, 0600, "123", false},
                    InPlaceCase{"Shorter", 10, 0600, "1", false},
                    InPlaceCase{"ReadableByOthers", 10, 0644, "34", false},
                    InPlaceCase{"WritableByTheGroup", 10, 0620, "34", false}),
    [](const testing::TestParamInfo<InPlaceCase>& info) { return std::string(info.param.name); });

TEST(ProfileWriteOther, RefusesWhatWouldBreakTheFile) {
  TempFolder folder;
  const std::string file = folder / "a.ini";
  const std::string before = "[S]\r\nK=v\r\n";
  WriteFile(file, before);
  // With its line end this value would become two lines, the second of them a section heading.
  EXPECT_FALSE(platform::WriteProfileString(file, "S", "K", "a\r\n[Inyectada]"));
  // The bracket would close the section name early, so the heading would read back as S.
  EXPECT_FALSE(platform::WriteProfileString(file, "S]x", "K", "v"));
  // The line "K=1=v" would read back as key K with the value "1=v".
  EXPECT_FALSE(platform::WriteProfileString(file, "S", "K=1", "v"));
  EXPECT_FALSE(platform::WriteProfileString(file, "S", "", "v"));
  // A value that comes from the callback is held to the same rule as one passed directly.
  EXPECT_FALSE(platform::UpdateProfileString(file, "S", "K", [](const std::string&) {
    return std::optional<std::string>("a\nb");
  }));
  // Five refusals later the file still has its first content, byte for byte.
  EXPECT_EQ(ReadFile(file), before);
}

TEST(ProfileWriteOther, ModesOfNewAndExistingFiles) {
  TempFolder folder;
  // The file does not exist yet, so the mode passed is the one it is created with.
  ASSERT_TRUE(platform::WriteProfileString(folder / "secret.ini", "S", "Password", "x", 0600));
  EXPECT_EQ(ostest::ModeOf(folder / "secret.ini"), 0600u);

  WriteFile(folder / "kept.ini", "[S]\nK=1\n");
  ::chmod((folder / "kept.ini").c_str(), 0640 | S_IXOTH);  // Hidden
  ASSERT_TRUE(platform::WriteProfileString(folder / "kept.ini", "S", "K", "2", 0600));
  // The file had 0641: the execute bit for others is the hidden attribute and survives, while the
  // group's read bit falls to the mode 0600 that was passed, which leaves 0601.
  EXPECT_EQ(ostest::ModeOf(folder / "kept.ini"), 0600u | S_IXOTH) << "attributes kept, others' access taken away";

  // ReadOnly attribute: the write fails, whoever runs it.
  WriteFile(folder / "ro.ini", "[S]\nK=1\n");
  ::chmod((folder / "ro.ini").c_str(), 0444);
  EXPECT_FALSE(platform::WriteProfileString(folder / "ro.ini", "S", "K", "2"));
  EXPECT_EQ(ReadFile(folder / "ro.ini"), "[S]\nK=1\n");

  // The missing folder is not created, and the failure comes back as false rather than as an
  // exception.
  EXPECT_FALSE(platform::WriteProfileString(folder / "missing/a.ini", "S", "K", "v"));
}

TEST(ProfileUpdate, SeesCurrentValueAndMayLeaveItAlone) {
  TempFolder folder;
  const std::string file = folder / "a.ini";
  std::vector<std::string> seen;
  // A missing key arrives as an empty string and becomes "0"; the + 1 applies to the other branch
  // alone. The first call therefore writes 0 and the second turns that 0 into 1.
  auto bump = [&](const std::string& current) -> std::optional<std::string> {
    seen.push_back(current);
    return std::to_string(current.empty() ? 0 : std::stoi(current) + 1);
  };
  ASSERT_TRUE(platform::UpdateProfileString(file, "MensajeSOAP", "Enviados", bump));
  // Names in another case must find the key just written, and the file keeps the spelling of the
  // first call.
  ASSERT_TRUE(platform::UpdateProfileString(file, "mensajesoap", "ENVIADOS", bump));
  EXPECT_EQ(seen, (std::vector<std::string>{"", "0"}));
  EXPECT_EQ(ReadFile(file), "[MensajeSOAP]\r\nEnviados=1\r\n");

  struct stat before {}, after {};
  ::stat(file.c_str(), &before);
  // From the callback, nullopt means leave the file alone; passed to WriteProfileString it deletes
  // the key. The call still reports success.
  ASSERT_TRUE(platform::UpdateProfileString(file, "MensajeSOAP", "Enviados",
                                            [](const std::string&) { return std::nullopt; }));
  ::stat(file.c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino) << "left as it is means not rewritten";

  // A nullopt on a missing file leaves no file behind.
  ASSERT_TRUE(platform::UpdateProfileString(folder / "b.ini", "S", "K",
                                            [](const std::string&) { return std::nullopt; }));
  EXPECT_FALSE(std::filesystem::exists(folder / "b.ini"));
}

TEST(ProfileUpdate, ThrowingUpdateWritesNothing) {
  TempFolder folder;
  auto fail = [](const std::string&) -> std::optional<std::string> { throw std::runtime_error("no"); };
  WriteFile(folder / "a.ini", "[S]\nK=1\n");
  // The exception of the callback must reach the caller unchanged, for an existing file as for one
  // still to be created.
  EXPECT_THROW(platform::UpdateProfileString(folder / "a.ini", "S", "K", fail), std::runtime_error);
  EXPECT_EQ(ReadFile(folder / "a.ini"), "[S]\nK=1\n");
  EXPECT_THROW(platform::UpdateProfileString(folder / "new.ini", "S", "K", fail), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(folder / "new.ini"));
  // And the lock was released.
  EXPECT_TRUE(platform::WriteProfileString(folder / "a.ini", "S", "K", "2"));
}

// Eight processes count one key up 200 times each while a reader watches:
// no update is lost and the reader never finds the key missing (once it
// exists) or going back. Starting without a file races the creation too.
class ProfileConcurrency : public testing::TestWithParam<bool> {};

// The parameter tells whether the file exists at the start. The counter must end at 8 times 200,
// that is 1600; two processes that read the same value and both wrote it back would make it less.
TEST_P(ProfileConcurrency, EightProcessesCountTo1600) {
  const bool fileExists = GetParam();
  TempFolder folder;
  const std::string file = folder / "Interface.ini";
  // The go file stays in the folder, so the final count of two entries is this one and the INI
  // file.
  const std::string go = folder / "go";
  // A section ahead of the counter must come through all the rewrites unchanged, as must the key
  // that follows the counter.
  const std::string rest = fileExists ? "[Configuracion]\r\nServicio=http://127.0.0.1/x?wsdl\r\n" : "";
  if (fileExists) WriteFile(file, rest + "[MensajeSOAP]\r\nEnviados=0\r\nRecibidos=7\r\n");

  std::vector<pid_t> pids;
  for (int i = 0; i < 8; ++i)
    pids.push_back(ostest::Spawn({OS_HELPER, "bump", file, "MensajeSOAP", "Enviados", "200", go}));
  // A failed start shows as -1. This is checked before the reader thread exists, because a failed
  // ASSERT returns, and destroying a thread that was not joined would end the process.
  ASSERT_EQ(std::count(pids.begin(), pids.end(), -1), 0);

  std::atomic<bool> done{false};
  // The reader thread alone changes these counts, and they are read after join, so they need no
  // atomics.
  int missing = 0, backwards = 0, reads = 0;
  std::thread reader([&] {
    // -1 means that the key has not been seen yet. Without a file at the start the key may be
    // missing until its first appearance; with one, the first miss already counts.
    long last = fileExists ? 0 : -1;
    while (!done.load()) {
      std::string v = platform::GetProfileString(file, "MensajeSOAP", "Enviados", "<missing>");
      ++reads;
      // An empty value counts as missing as well, and skipping it keeps stol from throwing inside
      // the thread.
      if (v == "<missing>" || v.empty()) {
        if (last >= 0) ++missing;
        continue;
      }
      long n = std::stol(v);
      // Equal values are fine, since the reader may look several times between two updates; a
      // smaller one means that it saw older content after newer.
      if (n < last) ++backwards;
      last = n;
    }
  });
  // The reader is already started when the helpers are let go, so it can watch the file being
  // created.
  ostest::WriteFile(go, "");
  std::vector<int> codes = ostest::WaitAll(pids);
  // The flag must be set before join, as the reader loops until it sees it.
  done = true;
  reader.join();

  // The helper exits with 2 when an update fails and 3 on an exception, so a zero from each means
  // that none of them reported a failure.
  EXPECT_EQ(codes, std::vector<int>(8, 0));
  EXPECT_EQ(ReadFile(file), fileExists ? rest + "[MensajeSOAP]\r\nEnviados=1600\r\nRecibidos=7\r\n"
                                      : "[MensajeSOAP]\r\nEnviados=1600\r\n");
  // Without a single read, the two checks that follow would pass while proving nothing.
  EXPECT_GT(reads, 0);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(backwards, 0);
  // No temporary file was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
}

INSTANTIATE_TEST_SUITE_P(Start, ProfileConcurrency, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           // Gives the two runs readable names in place of an index.
                           return info.param ? std::string("FromExistingFile") : std::string("FromNoFile");
                         });

TEST(ProfileWriteOther, ALinkIsNeverWrittenThrough) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "etc");
  WriteFile(folder / "etc/Interface.ini", "[S]\nK=1\n");
  // The target is an ordinary file with valid content, so the link is the reason for the refusal.
  std::filesystem::create_symlink(folder / "etc/Interface.ini", folder / "Interface.ini");
  EXPECT_FALSE(platform::WriteProfileString(folder / "Interface.ini", "S", "K", "2"));
  // Replacing the file by a rename would have put a regular file where the link was, leaving the
  // target untouched but the link gone.
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "Interface.ini"));
  EXPECT_EQ(ReadFile(folder / "etc/Interface.ini"), "[S]\nK=1\n");

  // This link leads to a folder that does not exist; the write must fail here too, instead of
  // treating the name as a new file.
  std::filesystem::create_symlink(folder / "etc/none/x.ini", folder / "dangling.ini");
  EXPECT_FALSE(platform::WriteProfileString(folder / "dangling.ini", "S", "K", "2"));
}

}  // namespace
