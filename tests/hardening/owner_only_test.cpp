// platform::MakeOwnerOnly as an ordinary user sees it (root passes every
// permission check): a file open to others becomes a new file (another
// inode) with the same content, or none, and the owner's bits and attributes;
// where its folder takes no new file it is tightened in place and says so; a
// folder is tightened in place; a link and another user's file are left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "as_user.h"
#include "platform/files.h"
#include "temp_app.h"

using namespace hardeningtest;
namespace fs = std::filesystem;

namespace {

struct Row {
  const char* name;
  unsigned mode;         // of the entry as found
  uid_t owner;
  bool writableFolder;   // the folder holding it takes new files
  platform::Content content;
  // What the owner finds after the call: outcome, mode, content, same inode.
  const char* expected;
};

const char* OutcomeName(platform::OwnerOnly outcome) {
  switch (outcome) {
    case platform::OwnerOnly::Already: return "Already";
    case platform::OwnerOnly::Tightened: return "Tightened";
    case platform::OwnerOnly::TightenedInPlace: return "TightenedInPlace";
    case platform::OwnerOnly::Refused: return "Refused";
  }
  return "?";
}

const Row kRows[] = {
    {"open", 0666, kOwner, true, platform::Content::Kept, "Tightened 600 abc new"},
    {"attributes", 0667, kOwner, true, platform::Content::Kept, "Tightened 601 abc new"},
    {"index", 0666, kOwner, true, platform::Content::Dropped, "Tightened 600  new"},
    {"closed", 0700, kOwner, true, platform::Content::Kept, "Already 700 abc same"},
    {"unwritablefolder", 0666, kOwner, false, platform::Content::Kept, "TightenedInPlace 600 abc same"},
    {"stranger", 0666, kStranger, true, platform::Content::Kept, "Refused 666 abc same"},
    {"link", 0777, kOwner, true, platform::Content::Kept, "Refused 777  same"},
    {"folder", 0777, kOwner, true, platform::Content::Kept, "Tightened 700  same"},
};

std::string Entry(const testsupport::TempFolder& root, const Row& row) { return root / row.name + "/entry"; }

}  // namespace

TEST(MakeOwnerOnly, ReplacesAFileOpenToOthersAndTightensInPlaceOnlyWhereItMust) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become an ordinary account";
  testsupport::TempFolder root;
  fs::permissions(root.Path(), fs::perms(0755));
  for (const Row& row : kRows) {
    const std::string folder = root / row.name, entry = Entry(root, row);
    fs::create_directory(folder);
    if (std::string(row.name) == "folder") fs::create_directory(entry);
    else if (std::string(row.name) == "link") fs::create_symlink(root / "open/entry", entry);
    else testsupport::WriteFile(entry, "abc");
    ASSERT_EQ(::lchown(folder.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(::lchown(entry.c_str(), row.owner, row.owner), 0);
    if (std::string(row.name) != "link") {
      ASSERT_EQ(::chmod(entry.c_str(), row.mode), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), row.writableFolder ? 0700 : 0500), 0);
  }

  const std::string said = InChild(kOwner, [&] {
    std::string out;
    for (const Row& row : kRows) {
      const std::string entry = Entry(root, row);
      struct stat before {}, after {};
      ::lstat(entry.c_str(), &before);
      const platform::OwnerOnly outcome = platform::MakeOwnerOnly(entry, row.content);
      ::lstat(entry.c_str(), &after);
      char mode[8];
      std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(after.st_mode & 07777));
      const std::string content = S_ISREG(after.st_mode) ? testsupport::ReadFile(entry) : "";
      out += std::string(row.name) + ": " + OutcomeName(outcome) + " " + mode + " " + content + " " +
             (after.st_ino == before.st_ino ? "same" : "new") + "\n";
    }
    return out;
  });
  std::string expected;
  for (const Row& row : kRows) expected += std::string(row.name) + ": " + row.expected + "\n";
  EXPECT_EQ(said, expected);
}
