// A match's identity: 32 hex digits drawn at random when the match is set up. It travels with the
// match (its journal, the companion file beside each protocol it is saved to), so that two saves of
// one match are known as one match whatever was corrected between them.
#pragma once

#include <string>
#include <string_view>

std::string new_match_identity();
bool is_match_identity(std::string_view text);
