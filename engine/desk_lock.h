// One desk per folder: a running Fieldtally holds a lock on a file in its journals' folder, so that
// a second one started on the same data never touches the first one's journal. The lock is the
// system's (flock): it goes with the process, so a killed program never leaves it behind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

class TDeskLock {
public:
    TDeskLock() = default;
    ~TDeskLock();
    TDeskLock(TDeskLock&& other) noexcept;
    TDeskLock& operator=(TDeskLock&& other) noexcept;
    TDeskLock(const TDeskLock&) = delete;
    TDeskLock& operator=(const TDeskLock&) = delete;

    enum class TResult { taken, held_elsewhere, failed };
    // Takes the lock of `folder` (made when missing): a lock file nobody holds (its program is gone)
    // is taken over. `held_elsewhere` when another program holds it; `failed` (with `reason`) when
    // no lock can be held there (the lock's name taken by a folder, no permission, a read-only
    // disk): a desk must not keep a match in that folder then.
    TResult take(const std::filesystem::path& folder, std::string* reason = nullptr);
    bool held() const { return fd_ >= 0; }
    // Whether the lock held is still the lock file of `folder`: the folder deleted or replaced under
    // the desk takes its lock file along, and another program could take the new one.
    bool holds(const std::filesystem::path& folder) const;

private:
    int fd_ = -1;
};

inline constexpr const char* desk_lock_name = "fieldtally.lock";
