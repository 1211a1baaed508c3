// Finding the program's directory and the data files of an installed or a built engine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/platform.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* BookName = "Horvel.book";

// Every test runs in a fresh directory: "work" is the working directory, "games" stands in for
// the program's directory of an install, with its data directory in "share/games/horvel".
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    char pattern[] = "/tmp/horvel-platform-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "games");
    fs::create_directories(root_ / "share/games/horvel");
    fs::current_path(root_ / "work");
  }

  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(root_);
  }

  static void Touch(const fs::path& path) { std::ofstream(path) << "1\n"; }

  std::string ProgramDirectory() const { return (root_ / "games").string(); }
  fs::path InWork() const { return root_ / "work" / BookName; }
  fs::path InData() const { return root_ / "share/games/horvel" / BookName; }
  fs::path InProgramDirectory() const { return root_ / "games" / BookName; }

  fs::path previous_, root_;
};

TEST_F(PlatformTest, FirstReadableCandidateWins) {
  enum Where { Work = 1, Data = 2, Program = 4 };
  struct Case {
    int present;
    int expected;  // 0: nothing found
  };
  const Case cases[] = {
      {0, 0},
      {Work, Work},
      {Data, Data},
      {Program, Program},
      {Work | Data | Program, Work},  // the working directory beats an installed book
      {Data | Program, Data},         // an install beats the build tree
      {Work | Program, Work},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("present " + std::to_string(c.present));
    for (const fs::path& path : {InWork(), InData(), InProgramDirectory()}) fs::remove(path);
    if (c.present & Work) Touch(InWork());
    if (c.present & Data) Touch(InData());
    if (c.present & Program) Touch(InProgramDirectory());

    const std::string found = FindBookFile(BookName, ProgramDirectory());
    switch (c.expected) {
      case 0: EXPECT_EQ(found, ""); break;
      case Work: EXPECT_EQ(found, BookName); break;  // relative: opened where the engine runs
      case Data: EXPECT_TRUE(fs::equivalent(found, InData())); break;
      case Program: EXPECT_TRUE(fs::equivalent(found, InProgramDirectory())); break;
    }
  }
}

TEST_F(PlatformTest, DirectoryWithTheBookNameIsSkipped) {
  fs::create_directory(InWork());
  Touch(InData());
  EXPECT_TRUE(fs::equivalent(FindBookFile(BookName, ProgramDirectory()), InData()));
}

TEST_F(PlatformTest, UnreadableFileIsSkipped) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  Touch(InWork());
  fs::permissions(InWork(), fs::perms::none);
  Touch(InProgramDirectory());
  EXPECT_TRUE(fs::equivalent(FindBookFile(BookName, ProgramDirectory()), InProgramDirectory()));
}

TEST_F(PlatformTest, WithoutAProgramDirectoryOnlyTheWorkingDirectoryCounts) {
  Touch(InData());
  Touch(InProgramDirectory());
  EXPECT_EQ(FindBookFile(BookName, ""), "");
  Touch(InWork());
  EXPECT_EQ(FindBookFile(BookName, ""), BookName);
}

// The real program directory: the one holding this test binary, so a file put there is found
// by the one-argument search.
TEST_F(PlatformTest, ProgramDirectoryIsThisBinarysDirectory) {
  const std::string directory = ExecutableDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_TRUE(fs::path(directory).is_absolute());
  EXPECT_TRUE(fs::is_regular_file(fs::path(directory) / "platform_test"));

  const std::string name = "platform-test-" + std::to_string(getpid()) + ".book";
  const fs::path beside = fs::path(directory) / name;
  EXPECT_EQ(FindBookFile(name.c_str()), "");
  Touch(beside);
  const std::string found = FindBookFile(name.c_str());
  EXPECT_TRUE(!found.empty() && fs::equivalent(found, beside)) << found;
  fs::remove(beside);
}

}  // namespace
