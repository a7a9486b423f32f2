/*
 * Draws an identity as four random values, each zero-padded to eight lowercase hex digits, and
 * checks whether a text has exactly that form.
 */
#include "match_identity.h"

#include <cstdio>
#include <random>

std::string new_match_identity() {
    std::random_device source;
    std::string identity;
    for (int i = 0; i < 4; ++i) {
        // Eight digits and the terminating null.
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(source()));
        identity += part;
    }
    return identity;
}

bool is_match_identity(std::string_view text) {
    if (text.size() != 32) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}
