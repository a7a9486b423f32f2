/*
 * Computes SHA-256 over bytes that may arrive in pieces. add passes full 64-byte blocks to block,
 * which mixes them into the eight-word state, and keeps the remainder in pending_ for the next
 * call. digest sends the padding through add as well and so changes the object: call it once,
 * after the last add, and start a new TSha256 for other input.
 */
#include "sha256.h"

#include <cstring>

namespace {

constexpr std::array<uint32_t, 64> round_constants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// `bits` must lie between 1 and 31: with 0 the left shift would be by 32, which is undefined for a
// 32-bit value.
constexpr uint32_t rotate_right(uint32_t value, int bits) {
    return (value >> bits) | (value << (32 - bits));
}

}  // namespace

TSha256::TSha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {
}

// Reads exactly 64 bytes from `data`; the caller makes sure they are there.
void TSha256::block(const uint8_t* data) {
    std::array<uint32_t, 64> words{};
    for (int i = 0; i < 16; ++i) {
        // Words are big-endian whatever the machine: bytes 61 62 63 80 (hex) give 0x61626380.
        // Widening to uint32_t before the shift keeps a high top byte out of the sign bit of an
        // int.
        words[static_cast<std::size_t>(i)] = uint32_t{data[4 * i]} << 24 | uint32_t{data[4 * i + 1]} << 16 |
                                             uint32_t{data[4 * i + 2]} << 8 | uint32_t{data[4 * i + 3]};
    }
    for (std::size_t i = 16; i < 64; ++i) {
        const uint32_t s0 =
            rotate_right(words[i - 15], 7) ^ rotate_right(words[i - 15], 18) ^ (words[i - 15] >> 3);
        const uint32_t s1 =
            rotate_right(words[i - 2], 17) ^ rotate_right(words[i - 2], 19) ^ (words[i - 2] >> 10);
        words[i] = words[i - 16] + s0 + words[i - 7] + s1;
    }
    // These are copies: state_ must keep its old values until the rounds are over, because the
    // results are added to it.
    auto [a, b, c, d, e, f, g, h] = state_;
    for (std::size_t i = 0; i < 64; ++i) {
        const uint32_t s1 = rotate_right(e, 6) ^ rotate_right(e, 11) ^ rotate_right(e, 25);
        const uint32_t choice = (e & f) ^ (~e & g);
        const uint32_t first = h + s1 + choice + round_constants[i] + words[i];
        const uint32_t s0 = rotate_right(a, 2) ^ rotate_right(a, 13) ^ rotate_right(a, 22);
        const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t second = s0 + majority;
        // The order matters: going from h down to a, each variable takes its neighbour's value
        // before that neighbour is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + first;
        d = c;
        c = b;
        b = a;
        a = first + second;
    }
    const std::array<uint32_t, 8> added{a, b, c, d, e, f, g, h};
    for (std::size_t i = 0; i < 8; ++i) {
        state_[i] += added[i];
    }
}

void TSha256::add(std::string_view bytes) {
    length_ += bytes.size();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    std::size_t left = bytes.size();
    if (pending_size_ > 0) {
        // With 60 bytes pending and 10 added, 4 complete the block and the other 6 become the new
        // remainder below.
        const std::size_t take = std::min(left, pending_.size() - pending_size_);
        std::memcpy(pending_.data() + pending_size_, data, take);
        pending_size_ += take;
        data += take;
        left -= take;
        // The input is used up here; going on would reset pending_size_ and lose the partial
        // block.
        if (pending_size_ < pending_.size()) {
            return;
        }
        block(pending_.data());
        pending_size_ = 0;
    }
    for (; left >= 64; data += 64, left -= 64) {
        block(data);
    }
    std::memcpy(pending_.data(), data, left);
    pending_size_ = left;
}

std::array<uint8_t, 32> TSha256::digest() {
    // Taken before the padding is added, since add counts those bytes into length_ too.
    const uint64_t bits = length_ * 8;
    std::string padding(1, '\x80');
    // Marker, zeros and the 8-byte length must end on a block boundary. With 3 bytes pending, 1 +
    // 52 + 8 fill one block; with 56 the length no longer fits, so 1 + 63 + 8 run to the end of a
    // second.
    padding.append((pending_size_ < 56 ? 55 - pending_size_ : 119 - pending_size_), '\0');
    for (int shift = 56; shift >= 0; shift -= 8) {
        padding += static_cast<char>((bits >> shift) & 0xff);
    }
    add(padding);
    std::array<uint8_t, 32> result{};
    for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t byte = 0; byte < 4; ++byte) {
            result[4 * i + byte] = static_cast<uint8_t>(state_[i] >> (24 - 8 * byte));
        }
    }
    return result;
}

std::string sha256_hex(std::string_view bytes) {
    TSha256 hash;
    hash.add(bytes);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : hash.digest()) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}
