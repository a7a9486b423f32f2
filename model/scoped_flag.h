// A flag set for the lifetime of a scope and cleared when it ends, however it ends: "a commit is
// changing the rows", "a save is asking for its file".
#pragma once

class TScopedFlag {
public:
    explicit TScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~TScopedFlag() { flag_ = false; }
    TScopedFlag(const TScopedFlag&) = delete;
    TScopedFlag& operator=(const TScopedFlag&) = delete;

private:
    bool& flag_;
};
