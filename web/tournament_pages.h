// The tournament's page, inside the program like the desk's board: every pitch live, the finished
// matches, the standings and the leading scorers, dark and readable from a phone to a projector. It
// follows the tournament's push channel ("desks" and "results", each the JSON of /state.json's
// part) and writes every name with textContent only: nothing a desk sends is ever taken for markup.
#pragma once

extern const char* const tournament_page_html;  // /
extern const char* const tournament_page_css;   // /tournament.css
extern const char* const tournament_page_js;    // /tournament.js
