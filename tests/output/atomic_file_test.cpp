#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "atomic_file.h"
#include "test_files.h"

#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AtomicFile : public testing::Test {
protected:
    std::size_t entries() const { return temp_.entries(); }
    TTempFolder temp_;
    const fs::path& folder_ = temp_.path();
};

TEST_F(AtomicFile, WritesANewFileAndReplacesAnOldOneWholly) {
    const fs::path target = folder_ / "match.fty";
    EXPECT_EQ(write_file_atomically(target, std::string("a\r\n\0b", 5)), std::nullopt);
    EXPECT_EQ(read_file(target), std::string("a\r\n\0b", 5));
    EXPECT_EQ(write_file_atomically(target, "short"), std::nullopt);
    EXPECT_EQ(read_file(target), "short");
    EXPECT_EQ(entries(), 1u);  // no temporary file left behind
}

TEST_F(AtomicFile, AFailureReportsTheReasonAndLeavesEverythingAsItWas) {
    const fs::path folder_target = folder_ / "taken";
    fs::create_directory(folder_target);
    const auto is_folder = write_file_atomically(folder_target, "x");
    ASSERT_TRUE(is_folder.has_value());
    EXPECT_FALSE(is_folder->empty());
    EXPECT_TRUE(fs::is_directory(folder_target));

    const auto no_folder = write_file_atomically(folder_ / "missing" / "match.fty", "x");
    ASSERT_TRUE(no_folder.has_value());
    EXPECT_FALSE(no_folder->empty());
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFile, AReadOnlyFolderRefusesAndKeepsTheOldFile) {
    const fs::path target = folder_ / "match.fty";
    ASSERT_EQ(write_file_atomically(target, "old"), std::nullopt);
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(folder_.c_str(), W_OK) == 0) {
        fs::permissions(folder_, fs::perms::owner_all);
        GTEST_SKIP() << "permissions do not bind this user (root)";
    }
    const auto error = write_file_atomically(target, "new");
    fs::permissions(folder_, fs::perms::owner_all);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFile, AFullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const fs::path small = folder_ / "small";
    fs::create_directory(small);
    if (::geteuid() != 0 || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "a small filesystem can only be mounted as root";
    }
    const fs::path target = small / "match.fty";
    const auto old_write = write_file_atomically(target, "old protocol");
    const auto full_write = write_file_atomically(target, std::string(1 << 20, 'x'));
    const std::string kept = read_file(target);
    const auto left = std::distance(fs::directory_iterator(small), {});
    ::umount(small.c_str());
    EXPECT_EQ(old_write, std::nullopt);
    ASSERT_TRUE(full_write.has_value());
    EXPECT_EQ(kept, "old protocol");
    EXPECT_EQ(left, 1);
}

}  // namespace
