// The pages of the live board, inside the program: nothing is read from disk or fetched from the
// internet. Both pages show the data the push channel sends, with textContent only (a team's name is
// never taken for markup).
#pragma once

extern const char* const board_page_html;    // /
extern const char* const overlay_page_html;  // /overlay
extern const char* const board_page_css;     // /board.css
extern const char* const board_page_js;      // /board.js
