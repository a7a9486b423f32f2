/*
 * Holds the text of two HTML pages and of the one stylesheet and one script they share;
 * board_answer sends them by path. The script opens the /events stream, parses each message as
 * JSON and writes its values into elements found by id, skipping ids that a page lacks. Classes on
 * the body tie the parts together: "board" or "overlay" selects the layout, while "lost" and
 * "waiting" reveal a note. An id or class renamed in one constant must therefore be renamed in the
 * others.
 */
#include "board_pages.h"

// board_waiting_page searches for the exact text <body class=" and inserts "waiting " after it, so
// a full board serves class="waiting board" and the note shows before the script has run. Written
// any other way, the tag would not be found and the page would go out unchanged, with no error.
// The dashes, zeros and 00:00:0 stand until the first message arrives. The script is deferred so
// that the elements it looks up already exist.
const char* const board_page_html = R"(<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Табло</title>
<link rel="stylesheet" href="/board.css">
<script src="/board.js" defer></script>
</head>
<body class="board">
<main>
  <section class="team left"><h1 id="name1">—</h1><div class="score" id="score1">0</div></section>
  <section class="middle">
    <div class="clock" id="clock">00:00:0</div>
    <div class="state" id="state"></div>
  </section>
  <section class="team right"><h1 id="name2">—</h1><div class="score" id="score2">0</div></section>
</main>
<footer>
  <div class="snitch" id="snitch"></div>
  <ul class="penalties" id="penalties"></ul>
  <div class="last" id="last"></div>
</footer>
<div class="lost-note" id="lost">Связь с табло потеряна — переподключение…</div>
<div class="wait-note" id="waiting">Табло сейчас смотрят слишком многие — подключимся, как только освободится место…</div>
</body>
</html>
)";

// Has short1 and short2 in place of the full names, and no element for the last event. There is no
// penalties list either, so the script skips building items and writes all penalties into
// penalties-line as one text. The state and the two lines below the bug must hold nothing at all
// between their tags when idle, not even a space: the stylesheet hides them with :empty.
const char* const overlay_page_html = R"(<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8">
<title>Табло для трансляции</title>
<link rel="stylesheet" href="/board.css">
<script src="/board.js" defer></script>
</head>
<body class="overlay">
<div class="bug">
  <span class="short" id="short1"></span><span class="score" id="score1">0</span>
  <span class="clock" id="clock">00:00:0</span>
  <span class="score" id="score2">0</span><span class="short" id="short2"></span>
  <span class="state" id="state"></span>
</div>
<div class="bug-line" id="snitch"></div>
<div class="bug-line penalties-line" id="penalties-line"></div>
<div class="lost-note" id="lost">Переподключение…</div>
<div class="wait-note" id="waiting">Табло сейчас смотрят слишком многие — подключимся, как только освободится место…</div>
</body>
</html>
)";

// Sizes on the board follow the window's shorter side within limits: 24vmin for a score is about
// 259px in a 1920 by 1080 window, and never under 48px or over 640px. On the overlay, max-width
// covers the content alone, so margins and padding are subtracted by hand: 2 * 24 + 2 * 18 = 84px
// for the bug, 2 * 24 + 2 * 14 = 76px for a line. Change those and the subtraction must follow.
// Tabular digits keep the clock from shifting as it runs.
const char* const board_page_css = R"(
html, body { margin: 0; padding: 0; }
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; }
body.board { background: #0b0f14; color: #f2f4f7; min-height: 100vh; display: flex; flex-direction: column; }
.board main { flex: 1; display: flex; align-items: center; justify-content: space-around; gap: 2vmin; padding: 3vmin; }
.board .team { flex: 1; text-align: center; min-width: 0; }
/* A name of any length takes one line, cut with an ellipsis: the other team, the scores and the
   clock keep their places, and the scores stand level whatever the two names. */
.board .team h1 { font-size: clamp(18px, 6vmin, 160px); margin: 0 0 2vmin; font-weight: 600;
                  line-height: 1.2; height: 1.2em; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.board .team .score { font-size: clamp(48px, 24vmin, 640px); font-weight: 700; line-height: 1;
                      font-variant-numeric: tabular-nums; }
.board .middle { flex: none; text-align: center; }
.board .clock { font-size: clamp(28px, 11vmin, 300px); font-variant-numeric: tabular-nums; color: #ffd24a; }
.board .state { font-size: clamp(14px, 4vmin, 110px); color: #ff8a65; min-height: 1.2em; }
.board footer { padding: 0 3vmin 3vmin; text-align: center; font-size: clamp(14px, 4vmin, 100px); }
.board .snitch, .board .last, .board .penalties li { white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.board .snitch { color: #ffd24a; min-height: 1.2em; }
.board .penalties { list-style: none; margin: 1vmin 0; padding: 0; color: #ff8a65; }
.board .penalties .over { color: #9aa4b2; }
.board .last { color: #9aa4b2; min-height: 1.2em; }
@media (orientation: portrait) {
  .board main { flex-direction: column; }
  .board .team { width: 100%; }  /* else as wide as its name, however long */
}
body.overlay { background: transparent; color: #fff; }
.overlay .bug { display: inline-flex; align-items: center; gap: 12px; margin: 24px; padding: 8px 18px;
                max-width: calc(100vw - 84px); background: rgba(11, 15, 20, 0.85); border-radius: 8px; font-size: 40px; }
.overlay .short { font-weight: 600; max-width: 8em; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.overlay .score { font-weight: 700; min-width: 1.6em; text-align: center; font-variant-numeric: tabular-nums; }
.overlay .clock { color: #ffd24a; font-variant-numeric: tabular-nums; padding: 0 10px; }
.overlay .state { color: #ff8a65; font-size: 26px; white-space: nowrap; }
.overlay .state:empty { display: none; }
.overlay .bug-line { margin: 0 24px 8px; width: fit-content; max-width: calc(100vw - 76px); padding: 4px 14px;
                     background: rgba(11, 15, 20, 0.85); border-radius: 6px; font-size: 28px;
                     white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.overlay .bug-line:empty { display: none; }
.lost-note, .wait-note { display: none; position: fixed; left: 0; right: 0; bottom: 0; padding: 8px; text-align: center;
                         color: #fff; font-size: 20px; }
.lost-note { background: #b3261e; }
.wait-note { background: #8a5a00; }
body.lost .lost-note, body.waiting .wait-note { display: block; }
)";

// Each message must carry the whole state, since show() rebuilds everything from it; named events
// do not reach onmessage. A new EventSource is made only once the old one is CLOSED, so a page
// never holds two streams. EventSource hides the HTTP status, hence the HEAD request: 503 leads to
// another try after 2 to 5 seconds (a random 0.5 gives 3500 ms), any other outcome after 1 second.
// The C++ raw string ends at the first closing bracket followed directly by a double quote, so the
// script must not contain that pair.
const char* const board_page_js = R"("use strict";
(function () {
  function set(id, text) {
    var element = document.getElementById(id);
    if (element && element.textContent !== text) {
      element.textContent = text;
    }
  }
  function show(board) {
    set("name1", board.team1.name || "—");
    set("name2", board.team2.name || "—");
    set("short1", board.team1.short || "");
    set("short2", board.team2.short || "");
    set("score1", String(board.team1.score));
    set("score2", String(board.team2.score));
    set("clock", board.clock);
    set("state", board.timeout ? "Таймаут" : board.running ? "" : "Часы остановлены");
    set("snitch", board.snitch ? "Снитч пойман: " + board.snitch : "");
    set("last", board.last_event || "");
    var list = document.getElementById("penalties");
    var line = [];
    if (list) {
      while (list.firstChild) {
        list.removeChild(list.firstChild);
      }
    }
    board.penalties.forEach(function (penalty) {
      var text = penalty.player + " " + penalty.left;
      line.push(text);
      if (list) {
        var item = document.createElement("li");
        item.textContent = text;
        if (penalty.over) {
          item.className = "over";
        }
        list.appendChild(item);
      }
    });
    set("penalties-line", line.join("   "));
  }
  // Which note the page shows: "lost" (the desk is away), "waiting" (every place on the board is
  // taken) or none.
  function note(which) {
    document.body.classList.toggle("lost", which === "lost");
    document.body.classList.toggle("waiting", which === "waiting");
  }
  function again(full) {
    note(full ? "waiting" : "lost");
    // While the board is full every waiting browser asks at a moment of its own, so that a place
    // set free is not asked for by all of them at once.
    setTimeout(connect, full ? 2000 + Math.random() * 3000 : 1000);
  }
  function connect() {
    var source = new EventSource("/events");
    source.onopen = function () {
      note("");
    };
    source.onmessage = function (event) {
      note("");
      show(JSON.parse(event.data));
    };
    source.onerror = function () {
      if (source.readyState !== EventSource.CLOSED) {
        note("lost");  // the browser tries again by itself
        return;
      }
      // Refused, or the desk is away: the stream's headers say which (503 while the board is full).
      fetch("/events", {method: "HEAD", cache: "no-store"}).then(function (answer) {
        again(answer.status === 503);
      }, function () {
        again(false);
      });
    };
  }
  connect();
})();
)";
