// One desk per folder: the lock of the journals' folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "desk_lock.h"
#include "test_files.h"

namespace {

// Both locks live in one process, so the refusal has to work between two TDeskLock objects and not
// just between two programs.
TEST(DeskLock, ASecondDeskOnTheSameFolderIsRefusedAndAnotherFolderIsNot) {
    TTempFolder folder;
    TDeskLock first;
    ASSERT_EQ(first.take(folder.path() / "logs"), TDeskLock::TResult::taken);  // the folder is made
    TDeskLock second;
    EXPECT_EQ(second.take(folder.path() / "logs"), TDeskLock::TResult::held_elsewhere);
    EXPECT_FALSE(second.held());
    TDeskLock elsewhere;
    EXPECT_EQ(elsewhere.take(folder.path() / "other"), TDeskLock::TResult::taken);
    // Assigning an empty lock releases the one held before. The refused object can then simply try
    // again.
    first = TDeskLock{};  // the first desk ends
    EXPECT_EQ(second.take(folder.path() / "logs"), TDeskLock::TResult::taken);
}

TEST(DeskLock, AKilledDeskLeavesNoLockBehind) {
    TTempFolder folder;
    // The pipe orders the two processes: the parent must not try the lock before the child has it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TDeskLock lock;
        // The child sends its result as one byte, because a test assertion failing in the child
        // would not reach the parent's report.
        const char taken = lock.take(folder.path()) == TDeskLock::TResult::taken ? 'y' : 'n';
        [[maybe_unused]] const ssize_t told = ::write(ready[1], &taken, 1);
        ::pause();  // until killed
        ::_exit(0);
    }
    char taken = 0;
    // Blocks until the child has tried to take the lock.
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ASSERT_EQ(taken, 'y');
    TDeskLock mine;
    EXPECT_EQ(mine.take(folder.path()), TDeskLock::TResult::held_elsewhere);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // waitpid has returned, so the child is gone and this attempt does not race with its exit. The
    // lock file may remain; only the hold on it must end.
    EXPECT_EQ(mine.take(folder.path()), TDeskLock::TResult::taken);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(DeskLock, AFolderThatCannotHoldTheLockSaysWhyAndDoesNotClaimIt) {
    TTempFolder folder;
    folder.write("file", "not a folder");
    struct TCase {
        const char* what;
        std::filesystem::path at;
        const char* reason;
    };
    std::filesystem::create_directories(folder.path() / "taken" / desk_lock_name);  // a folder in its place
    folder.write("victim.txt", "somebody's file");
    std::filesystem::create_directories(folder.path() / "linked");
    std::filesystem::create_symlink(folder.path() / "victim.txt", folder.path() / "linked" / desk_lock_name);
    const TCase cases[] = {
        {"a file where the folder should be", folder.path() / "file", "часть пути не является папкой"},
        {"a folder where the lock file should be", folder.path() / "taken", "это папка, а не файл"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TDeskLock lock;
        std::string reason;
        // A folder that cannot be used is reported as failed, not as held_elsewhere, so the user
        // is not told of a second desk that does not exist.
        EXPECT_EQ(lock.take(c.at, &reason), TDeskLock::TResult::failed);
        EXPECT_EQ(reason, c.reason);
        EXPECT_FALSE(lock.held());
    }
    EXPECT_EQ(read_file(folder.path() / "victim.txt"), "somebody's file");  // never written through
}

// Holding is judged by the file now at the path, not by its name or by an earlier success.
TEST(DeskLock, AFolderMadeAnewIsNoLongerHeld) {
    TTempFolder folder;
    const auto logs = folder.path() / "logs";
    TDeskLock lock;
    ASSERT_EQ(lock.take(logs), TDeskLock::TResult::taken);
    EXPECT_TRUE(lock.holds(logs));
    std::filesystem::remove_all(logs);
    EXPECT_FALSE(lock.holds(logs));
    std::filesystem::create_directories(logs);
    folder.write("logs/" + std::string(desk_lock_name), "");  // another file under the same name
    EXPECT_FALSE(lock.holds(logs));
    // The same object can take the folder again although its earlier lock was on a file since
    // deleted.
    ASSERT_EQ(lock.take(logs), TDeskLock::TResult::taken);
    EXPECT_TRUE(lock.holds(logs));
}

}  // namespace
