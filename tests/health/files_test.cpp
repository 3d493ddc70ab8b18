// The platform's answers about what lies at a path or behind a descriptor,
// for the cases the module suites do not reach: folders, links and pipes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/files.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_app.h"
#include "tests/support/test_names.h"

namespace {

namespace fs = std::filesystem;

struct PathCase {
  const char* name;
  std::function<void(const testsupport::TempFolder&)> make;  // puts something at "x"
  std::optional<std::int64_t> size;
  platform::Ownership ownership;
};

class WhatLiesAtAPath : public testing::TestWithParam<PathCase> {};

TEST_P(WhatLiesAtAPath, SizeAndOwnership) {
  testsupport::TempFolder folder;
  GetParam().make(folder);
  EXPECT_EQ(platform::RegularFileSize(folder / "x"), GetParam().size);
  EXPECT_EQ(platform::OwnershipOf(folder / "x"), GetParam().ownership);
}

using platform::Ownership;
INSTANTIATE_TEST_SUITE_P(
    Kinds, WhatLiesAtAPath,
    testing::Values(
        PathCase{"Nothing", [](const auto&) {}, std::nullopt, Ownership::Missing},
        PathCase{"EmptyFile", [](const auto& f) { testsupport::WriteFile(f / "x", ""); }, 0, Ownership::OwnFile},
        PathCase{"File", [](const auto& f) { testsupport::WriteFile(f / "x", "12345"); }, 5, Ownership::OwnFile},
        PathCase{"Folder", [](const auto& f) { fs::create_directory(f / "x"); }, std::nullopt, Ownership::Other},
        PathCase{"LinkToAFile",
                 [](const auto& f) {
                   testsupport::WriteFile(f / "target", "123");
                   fs::create_symlink(f / "target", f / "x");
                 },
                 3, Ownership::SymbolicLink},
        PathCase{"DanglingLink", [](const auto& f) { fs::create_symlink(f / "gone", f / "x"); }, std::nullopt,
                 Ownership::SymbolicLink}),
    testsupport::NameBy<PathCase>([](const PathCase& c) { return c.name; }));

TEST(KindOfDescriptor, TellsFilesPipesAndNoDescriptor) {
  testsupport::TempFolder folder;
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const int file = platform::OpenForWriting(folder / "f", 0600);
  EXPECT_EQ(platform::KindOfDescriptor(file), platform::DescriptorKind::RegularFile);
  EXPECT_EQ(platform::KindOfDescriptor(pipeEnds[0]), platform::DescriptorKind::Pipe);
  EXPECT_EQ(platform::KindOfDescriptor(-1), platform::DescriptorKind::None);
  ::close(file);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

TEST(MkDirsOwnerOnly, MakesEveryMissingFolderAndFailsBelowAFile) {
  testsupport::TempFolder folder;
  platform::MkDirsOwnerOnly(folder / "a/b/c");
  EXPECT_EQ(testsupport::ModeOf(folder / "a") & 0077, 0u);
  EXPECT_TRUE(platform::FolderExists(folder / "a/b/c"));
  // Made already: nothing to do, no failure.
  EXPECT_EQ(testsupport::ErrorOf([&] { platform::MkDirsOwnerOnly(folder / "a/b/c"); }), 0);
  testsupport::WriteFile(folder / "file", "");
  EXPECT_EQ(testsupport::ErrorOf([&] { platform::MkDirsOwnerOnly(folder / "file/d"); }), 76);
}

}  // namespace
