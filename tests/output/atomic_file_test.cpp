/*
 * Tests writers that replace a file as a whole: after a success the new content is there, after a
 * failure the old file is, and no temporary file stays behind. The tests work in a temporary
 * folder and provoke failures with real means: permissions, a tiny mounted filesystem, links and
 * the longest names. The program's fsync is replaced by one that records its calls in a global
 * list, which outlives a single test and so has to be cleared before it is read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "atomic_file.h"
#include "system_reason.h"
#include "test_files.h"
#include "workbook.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

namespace fs = std::filesystem;

namespace {

// Every fsync the program makes, as (is a folder, the path flushed), in order.
std::vector<std::pair<bool, std::string>> synced;

}  // namespace

// The writer's calls reach this one: it notes what is flushed and flushes it for real.
extern "C" int fsync(int fd) {
    struct stat info {};
    // readlink adds no terminating zero; the zeroed buffer and the length one short of its size
    // leave one in place.
    char path[4096] = {};
    if (::fstat(fd, &info) == 0 &&
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1) > 0) {
        synced.emplace_back(S_ISDIR(info.st_mode), path);
    }
    // Goes straight to the kernel, because a call to fsync here would land in this same function
    // and recurse without end.
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Keeps the permission, set-id and sticky bits and drops the file type, so the result compares
    // directly with a value such as 0640.
    return info.st_mode & 07777;
}

class AtomicFile : public testing::Test {
protected:
    std::size_t entries() const { return temp_.entries(); }
    TTempFolder temp_;
    // Bound to temp_, so it must stay declared after it: members are initialised in order of
    // declaration.
    const fs::path& folder_ = temp_.path();
};

TEST_F(AtomicFile, WritesANewFileAndReplacesAnOldOneWholly) {
    const fs::path target = folder_ / "match.fty";
    // The explicit length 5 carries the zero byte and the b after it; a plain literal would end at
    // the zero.
    EXPECT_EQ(write_file_atomically(target, std::string("a\r\n\0b", 5)), std::nullopt);
    EXPECT_EQ(read_file(target), std::string("a\r\n\0b", 5));
    // Shorter than the first content, so bytes left over from the old file would show up in the
    // comparison.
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
    // Root may write whatever the mode says, so the refusal cannot be provoked; the permissions
    // are given back before the skip so that the folder can be cleaned up.
    if (::access(folder_.c_str(), W_OK) == 0) {
        fs::permissions(folder_, fs::perms::owner_all);
        GTEST_SKIP() << "permissions do not bind this user (root)";
    }
    const auto error = write_file_atomically(target, "new");
    // Restored before the assertion, which returns from the test when it fails.
    fs::permissions(folder_, fs::perms::owner_all);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(entries(), 1u);
}

// Every writer that puts a file beside the target and renames it over: the protocol's, the live
// files' and the workbooks'.
TEST_F(AtomicFile, AFullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const fs::path small = folder_ / "small";
    fs::create_directory(small);
    if (::geteuid() != 0 || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "a small filesystem can only be mounted as root";
    }
    TSheet big;
    for (int row = 1; row <= 30000; ++row) {  // distinct texts: no compression makes it small
        big.cells.push_back(TReportCell::of_text(row, 1, "строка " + std::to_string(row * 7919)));
    }
    using TWriter = std::function<std::optional<std::string>(const fs::path&, bool full)>;
    // Each writer first puts down a small "new", then gets content that cannot fit into 64 KiB: 1
    // MiB of text or the 30000-row sheet. The workbook case uses replace_file for the small write,
    // so that all three leave the same text to compare.
    const std::pair<const char*, TWriter> writers[] = {
        {"write_file_atomically",
         [](const fs::path& target, bool full) {
             return write_file_atomically(target, full ? std::string(1 << 20, 'x') : "new");
         }},
        {"replace_file",
         [](const fs::path& target, bool full) {
             return replace_file(target, full ? std::string(1 << 20, 'x') : "new");
         }},
        {"replace_with_workbook",
         [&big](const fs::path& target, bool full) {
             return full ? replace_with_workbook(target, {big}) : replace_file(target, "new");
         }},
    };
    // The checks in this loop are EXPECT, not ASSERT: an early return would skip the umount below
    // and leave the filesystem mounted.
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        const fs::path target = small / "match.fty";
        EXPECT_EQ(write(target, false), std::nullopt);
        const auto full_write = write(target, true);
        EXPECT_TRUE(full_write.has_value());
        EXPECT_EQ(read_file(target), "new");
        EXPECT_EQ(std::distance(fs::directory_iterator(small), {}), 1);
        // Lets the next writer start with the space free and the count of entries at zero.
        fs::remove(target);
    }
    ::umount(small.c_str());
}

TEST_F(AtomicFile, TheNewFileKeepsTheOldOnesPermissionsAndOwner) {
    const fs::path target = folder_ / "match.fty";
    ASSERT_EQ(write_file_atomically(target, "old"), std::nullopt);
    ::chmod(target.c_str(), 0640);
    const bool as_root = ::geteuid() == 0;
    if (as_root) {
        // Giving a file to another owner takes root, so the owner is checked just in that case;
        // the mode is checked for everyone.
        ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
    }
    ASSERT_EQ(write_file_atomically(target, "new"), std::nullopt);
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(mode_of(target), 0640u);
    if (as_root) {
        struct stat info {};
        ::stat(target.c_str(), &info);
        EXPECT_EQ(info.st_uid, 4321u);
        EXPECT_EQ(info.st_gid, 4322u);
    }

    // A new file gets the usual mode under the umask.
    for (const mode_t mask : {022, 077}) {
        // The umask belongs to the whole process, so the previous one is put back right after the
        // write. With 022 the new file gets 0644, with 077 it gets 0600.
        const mode_t previous = ::umask(mask);
        const fs::path fresh = folder_ / ("fresh" + std::to_string(mask) + ".fty");
        EXPECT_EQ(write_file_atomically(fresh, "x"), std::nullopt);
        ::umask(previous);
        EXPECT_EQ(mode_of(fresh), 0666u & ~mask) << mask;
    }
}

TEST_F(AtomicFile, ALinkIsSavedThroughAndStaysALink) {
    fs::create_directory(folder_ / "archive");
    fs::create_directory(folder_ / "logs");
    const fs::path real = folder_ / "archive" / "match.fty";
    ASSERT_EQ(write_file_atomically(real, "old"), std::nullopt);
    const fs::path link = folder_ / "logs" / "current.fty";
    // A relative target counts from the folder that holds the link, logs, and not from the working
    // directory.
    fs::create_symlink("../archive/match.fty", link);
    ASSERT_EQ(write_file_atomically(link, "new"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../archive/match.fty");
    EXPECT_EQ(read_file(real), "new");
    // The link is still the sole entry in logs, so no temporary file was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "logs"), {}), 1);

    // A link to a file still to be made makes that file.
    const fs::path dangling = folder_ / "logs" / "next.fty";
    fs::create_symlink("../archive/next.fty", dangling);
    ASSERT_EQ(write_file_atomically(dangling, "first"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(read_file(folder_ / "archive" / "next.fty"), "first");
}

TEST_F(AtomicFile, AReadOnlyFileIsRefusedAndKeptAsItWas) {
    const fs::path target = folder_ / "match.fty";
    ASSERT_EQ(write_file_atomically(target, "signed protocol"), std::nullopt);
    ::chmod(target.c_str(), 0444);
    // A rename asks for write permission on the folder, not on the file it replaces, so the mode
    // of the target has to be respected separately. The test has no skip for root, who must be
    // refused as well.
    const auto error = write_file_atomically(target, "new");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, system_reason(EACCES));
    EXPECT_EQ(read_file(target), "signed protocol");
    EXPECT_EQ(mode_of(target), 0444u);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFile, TheFolderIsFlushedAfterTheFileIsInPlace) {
    const fs::path target = folder_ / "match.fty";
    // Drops the flushes recorded by earlier writes in this process; the exact count below depends
    // on it.
    synced.clear();
    ASSERT_EQ(write_file_atomically(target, "protocol"), std::nullopt);
    ASSERT_EQ(synced.size(), 2u);
    EXPECT_FALSE(synced[0].first);  // the file's bytes first,
    EXPECT_TRUE(synced[1].first);   // then the folder that now names it
    // The recorded path comes from /proc with links resolved, so the expected one is made
    // canonical too.
    EXPECT_EQ(fs::path(synced[1].second), fs::canonical(folder_));
}

TEST_F(AtomicFile, EveryNameTheFileSystemAcceptsCanBeSaved) {
    // 251 characters and the 4 of the extension make 255. A temporary name built by lengthening
    // this one would be too long for the file system.
    std::string name(251, 'x');
    name += ".fty";  // 255 bytes, the longest
    const fs::path target = folder_ / name;
    ASSERT_EQ(write_file_atomically(target, "protocol"), std::nullopt);
    EXPECT_EQ(read_file(target), "protocol");
    EXPECT_EQ(entries(), 1u);
}

}  // namespace
