#include <gtest/gtest.h>

#include <string>

#include "sha256.h"

namespace {

// The standard's test vectors, and lengths around the block's edges, fed whole and in pieces.
TEST(Sha256, KnownDigestsWholeAndInPieces) {
    struct TCase {
        std::string bytes;
        const char* digest;
    };
    const TCase cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // The padding's edges: one length byte fits the last block, and one it does not.
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_EQ(sha256_hex(c.bytes), c.digest);
        TSha256 pieces;
        for (std::size_t at = 0; at < c.bytes.size(); at += 7) {
            pieces.add(std::string_view(c.bytes).substr(at, 7));
        }
        std::string hex;
        for (const uint8_t byte : pieces.digest()) {
            static const char digits[] = "0123456789abcdef";
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
        EXPECT_EQ(hex, sha256_hex(c.bytes));
    }
}

}  // namespace
