// The platform's answers about what lies at a path or behind a descriptor,
// for the cases the module suites do not reach: folders, links and pipes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_app.h"
#include "tests/support/test_names.h"

namespace {

namespace fs = std::filesystem;

// One row of the path table: make puts the item at "x" in an empty folder, and the last three
// fields are the answers expected for it. A size of nullopt means that no regular file is reached,
// which keeps a missing file apart from an empty one, whose size is 0.
struct PathCase {
  const char* name;
  std::function<void(const testsupport::TempFolder&)> make;  // puts something at "x"
  std::optional<std::int64_t> size;
  platform::Ownership ownership;
  bool listed;  // seen by a folder listing with the default attributes
};

// A file of five bytes at "x" with exactly `mode`.
std::function<void(const testsupport::TempFolder&)> FileWithMode(fs::perms mode) {
  // The mode is captured by value because the row runs this after FileWithMode has returned.
  return [mode](const testsupport::TempFolder& f) {
    testsupport::WriteFile(f / "x", "12345");
    // Setting the mode after the write replaces whatever the process's creation mask left, so the
    // execute bits under test are exact.
    fs::permissions(f / "x", mode);
  };
}

class WhatLiesAtAPath : public testing::TestWithParam<PathCase> {};

// The three answers treat a link differently: size and listing follow it to its target, while
// ownership describes the link itself. A dangling link therefore has no size and is not listed,
// yet is still SymbolicLink rather than Missing.
TEST_P(WhatLiesAtAPath, SizeOwnershipAndListing) {
  testsupport::TempFolder folder;
  GetParam().make(folder);
  EXPECT_EQ(platform::RegularFileSize(folder / "x"), GetParam().size);
  EXPECT_EQ(platform::OwnershipOf(folder / "x"), GetParam().ownership);
  EXPECT_EQ(platform::ListedFile(folder / "x"), GetParam().listed);
}

using platform::Ownership;
INSTANTIATE_TEST_SUITE_P(
    Kinds, WhatLiesAtAPath,
    testing::Values(
        PathCase{"Nothing", [](const auto&) {}, std::nullopt, Ownership::Missing, false},
        PathCase{"EmptyFile", [](const auto& f) { testsupport::WriteFile(f / "x", ""); }, 0, Ownership::OwnFile, true},
        PathCase{"File", [](const auto& f) { testsupport::WriteFile(f / "x", "12345"); }, 5, Ownership::OwnFile, true},
        PathCase{"Folder", [](const auto& f) { fs::create_directory(f / "x"); }, std::nullopt, Ownership::Other, false},
        PathCase{"LinkToAFile",
                 [](const auto& f) {
                   // Three bytes instead of the usual five: the expected 3 can come from the
                   // target alone, not from the link, whose own length is that of the path it
                   // holds.
                   testsupport::WriteFile(f / "target", "123");
                   fs::create_symlink(f / "target", f / "x");
                 },
                 3, Ownership::SymbolicLink, true},
        PathCase{"DanglingLink", [](const auto& f) { fs::create_symlink(f / "gone", f / "x"); }, std::nullopt,
                 Ownership::SymbolicLink, false},
        // The attribute mapping: other-execute is Hidden, group-execute System.
        PathCase{"HiddenFile", FileWithMode(fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_exec), 5,
                 Ownership::OwnFile, false},
        PathCase{"SystemFile", FileWithMode(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_exec), 5,
                 Ownership::OwnFile, false}),
    testsupport::NameBy<PathCase>([](const PathCase& c) { return c.name; }));

TEST(KindOfDescriptor, TellsFilesPipesAndNoDescriptor) {
  testsupport::TempFolder folder;
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const int file = platform::OpenForWriting(folder / "f", 0600);
  EXPECT_EQ(platform::KindOfDescriptor(file), platform::DescriptorKind::RegularFile);
  EXPECT_EQ(platform::KindOfDescriptor(pipeEnds[0]), platform::DescriptorKind::Pipe);
  // No open descriptor can be -1, so the answer has to be None rather than an error.
  EXPECT_EQ(platform::KindOfDescriptor(-1), platform::DescriptorKind::None);
  ::close(file);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

TEST(MkDirsOwnerOnly, MakesEveryMissingFolderAndFailsBelowAFile) {
  testsupport::TempFolder folder;
  platform::MkDirsOwnerOnly(folder / "a/b/c");
  // The mask 0077 picks out the bits for group and others. The outermost new folder must have none
  // of them, whatever the creation mask is.
  EXPECT_EQ(testsupport::ModeOf(folder / "a") & 0077, 0u);
  EXPECT_TRUE(platform::FolderExists(folder / "a/b/c"));
  // Made already: nothing to do, no failure.
  EXPECT_EQ(testsupport::ErrorOf([&] { platform::MkDirsOwnerOnly(folder / "a/b/c"); }), 0);
  testsupport::WriteFile(folder / "file", "");
  // A file in the middle of the path gives error 76, the same number FolderEntries gives for a
  // missing folder.
  EXPECT_EQ(testsupport::ErrorOf([&] { platform::MkDirsOwnerOnly(folder / "file/d"); }), 76);
}

TEST(FolderEntries, NamesInByteOrderAndAMissingFolderIsPathNotFound) {
  testsupport::TempFolder folder;
  for (const char* name : {"b", "a", "B"}) testsupport::WriteFile(folder / name, "");
  fs::create_directory(folder / "sub");
  // The files were made as b, a, B, so the order shown comes from sorting: "B" is byte 0x42 and
  // precedes "a", 0x61. Subfolders are named along with files.
  EXPECT_EQ(platform::FolderEntries(folder.Path()), (std::vector<std::string>{"B", "a", "b", "sub"}));
  EXPECT_EQ(testsupport::ErrorOf([&] { platform::FolderEntries(folder / "missing"); }), 76);
}

}  // namespace
