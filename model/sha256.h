// SHA-256 of a file's bytes: what ties a protocol's companion file, the desk's list of saved
// protocols and the game sheet to exactly the protocol they were made for.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TSha256 {
public:
    TSha256();
    void add(std::string_view bytes);
    std::array<uint8_t, 32> digest();

private:
    void block(const uint8_t* data);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> pending_{};
    std::size_t pending_size_ = 0;
    uint64_t length_ = 0;  // bytes added
};

// The 64 lowercase hex digits of the SHA-256 of `bytes`.
std::string sha256_hex(std::string_view bytes);
