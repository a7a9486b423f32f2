/*
 * Three string constants hold the markup, the styles and the script of one page, which the browser
 * loads by the paths named in the markup. The markup supplies headings and mostly empty
 * containers; the script finds these by id, opens one event stream and fills them whenever a
 * "desks" or "results" event arrives. The styles then act on the classes and hidden attributes
 * that the script switches, such as "offline" on a card or "lost" on the body. Ids and class names
 * thus tie the three texts together: renaming one means changing it wherever the other two use it.
 */
#include "tournament_pages.h"

// The script is deferred, so the containers exist by the time it looks them up. Until the first
// events arrive, both "empty" paragraphs show, while the workbook link and the refused section
// start hidden; the script then sets each from the length of its list. Header cells must stay in
// the order of the cell lists given to fill_table, eight for the standings and four for the
// scorers, with "wide" on the same columns in both, or a narrow screen would hide headings and
// figures unequally. The raw literal ends at the first closing parenthesis followed by a double
// quote, so the text must not contain that pair.
const char* const tournament_page_html = R"(<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Турнир — все площадки</title>
<link rel="stylesheet" href="/tournament.css">
<script src="/tournament.js" defer></script>
</head>
<body class="tournament">
<header>
  <h1>Турнир</h1>
  <a class="book" id="book" href="/stats.xlsx" download hidden>Статистика турнира (xlsx)</a>
</header>
<section class="pitches">
  <h2>Площадки</h2>
  <div class="grid" id="pitches"></div>
  <p class="empty" id="no-pitches">Площадки не указаны: запустите программу с --desk http://АДРЕС:ПОРТ.</p>
</section>
<div class="columns">
  <section class="results">
    <h2>Результаты</h2>
    <ol class="matches" id="matches"></ol>
    <p class="empty" id="no-matches">Сохранённых матчей пока нет.</p>
  </section>
  <section class="standings">
    <h2>Турнирная таблица</h2>
    <table id="standings">
      <thead><tr><th class="place">#</th><th class="name">Команда</th><th class="number" title="Матчи">И</th><th class="number" title="Победы">В</th><th class="number" title="Поражения">П</th><th class="number wide" title="Забито">Заб</th><th class="number wide" title="Пропущено">Проп</th><th class="number" title="Разница">±</th></tr></thead>
      <tbody></tbody>
    </table>
    <p class="note" id="order">Места: больше побед, затем лучше разница очков, затем больше забито.</p>
  </section>
  <section class="scorers">
    <h2>Бомбардиры</h2>
    <table id="scorers">
      <thead><tr><th class="place">#</th><th class="name">Игрок</th><th class="name">Команда</th><th class="number" title="Голы">Голы</th></tr></thead>
      <tbody></tbody>
    </table>
  </section>
</div>
<section class="refused" id="refused-section" hidden>
  <h2>Не учтены</h2>
  <ul id="refused"></ul>
</section>
<div class="lost-note" id="lost">Связь со страницей турнира потеряна — переподключение…</div>
<div class="wait-note" id="waiting">Страницу турнира сейчас смотрят слишком многие — подключимся, как только освободится место…</div>
</body>
</html>
)";

// The sizes follow the screen's smaller side, within bounds: a phone held upright, a laptop and a
// 4K projector across a hall each read it from where their people stand.
const char* const tournament_page_css = R"(
html, body { margin: 0; padding: 0; }
body.tournament { background: #0b0f14; color: #f2f4f7; min-height: 100vh;
                  font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif;
                  font-size: clamp(14px, calc(1.2vmin + 0.45vw), 52px); line-height: 1.3; }
header { display: flex; align-items: baseline; justify-content: space-between; gap: 1em; padding: 0.6em 1em 0; }
h1 { font-size: 1.6em; margin: 0; font-weight: 600; }
h2 { font-size: 1.1em; margin: 0 0 0.5em; color: #9aa4b2; font-weight: 600; text-transform: uppercase; letter-spacing: 0.05em; }
section { padding: 0.6em 1em; min-width: 0; }
a.book { color: #ffd24a; }
.empty, .note { color: #9aa4b2; font-size: 0.85em; margin: 0.3em 0; }
.empty[hidden], a.book[hidden], section[hidden] { display: none; }
.grid { display: grid; gap: 0.8em; grid-template-columns: repeat(auto-fill, minmax(min(100%, 17em), 1fr)); }
.pitch { background: #151c25; border-radius: 0.4em; padding: 0.6em 0.8em; min-width: 0; border-left: 0.3em solid #3f8f5a; }
.pitch.offline { border-left-color: #b3261e; opacity: 0.85; }
.pitch .desk { display: flex; justify-content: space-between; gap: 0.5em; color: #9aa4b2; font-size: 0.9em; }
.pitch .status { color: #ff8a65; white-space: nowrap; }
.pitch.offline .status { color: #ff6b5e; font-weight: 600; }
.pitch .side { display: flex; align-items: baseline; gap: 0.5em; margin-top: 0.2em; }
.pitch .team { flex: 1; min-width: 0; font-size: 1.15em; font-weight: 600; }
.pitch .score { font-size: 2.2em; font-weight: 700; font-variant-numeric: tabular-nums; line-height: 1.1; }
.pitch .clock { font-size: 1.5em; color: #ffd24a; font-variant-numeric: tabular-nums; }
.pitch .state { color: #ff8a65; white-space: nowrap; }
.pitch .line { display: flex; align-items: baseline; justify-content: space-between; gap: 0.5em; }
.pitch .snitch { color: #ffd24a; font-size: 0.9em; min-height: 1.3em; }
.pitch .problem { color: #9aa4b2; font-size: 0.8em; }
.pitch .problem:empty { display: none; }
.desk-name, .team, .snitch, .problem, .matches .name, td.name { white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
/* Side by side where they fit, the standings with the most room; one under another on a phone. */
.columns { display: flex; flex-wrap: wrap; }
.columns > section { flex: 1 1 20em; }
.columns > .standings { flex: 2 1 28em; }
.matches { list-style: none; margin: 0; padding: 0; }
.matches li { display: grid; grid-template-columns: minmax(0, 1fr) auto minmax(0, 1fr); gap: 0.5em; align-items: baseline;
              padding: 0.3em 0; border-bottom: 1px solid #222b36; }
.matches .name:first-child { text-align: right; }
.matches .result { font-weight: 700; font-variant-numeric: tabular-nums; white-space: nowrap; }
.matches .winner { color: #fff; font-weight: 600; }
.matches .where { grid-column: 1 / -1; color: #9aa4b2; font-size: 0.75em; text-align: center; white-space: nowrap;
                  overflow: hidden; text-overflow: ellipsis; }
table { width: 100%; border-collapse: collapse; table-layout: fixed; }
th.place { width: 2.2em; }
th.number { width: 2.9em; }
/* On a phone the points for and against give their room to the names; the difference stays. */
@media (max-width: 30em) { .wide { display: none; } }
th, td { padding: 0.25em 0.3em; text-align: right; font-variant-numeric: tabular-nums; border-bottom: 1px solid #222b36; }
th { color: #9aa4b2; font-weight: 600; font-size: 0.85em; }
th.name, td.name { text-align: left; }
.refused ul { margin: 0; padding-left: 1.2em; color: #ff8a65; font-size: 0.9em; }
.lost-note, .wait-note { display: none; position: fixed; left: 0; right: 0; bottom: 0; padding: 8px; text-align: center;
                         color: #fff; font-size: 20px; }
.lost-note { background: #b3261e; }
.wait-note { background: #8a5a00; }
body.lost .lost-note, body.waiting .wait-note { display: block; }
)";

// Rows and cards are reused by position, so each update writes every field, even as an empty
// string; otherwise a card would keep its previous desk's text. A null board shows a dash, and one
// whose first team has no name shows that the match has not begun, with blank scores. After an
// error the browser retries by itself unless the source is CLOSED. Only then does a HEAD request
// fetch the status, which EventSource does not reveal: 503 waits 2 to 5 seconds, spread at random
// so waiting pages do not return together, and anything else 1 second, before connect opens a new
// source.
const char* const tournament_page_js = R"("use strict";
(function () {
  function set(element, text) {
    if (element.textContent !== text) {
      element.textContent = text;
    }
  }
  function make(parent, tag, className) {
    var element = document.createElement(tag);
    if (className) {
      element.className = className;
    }
    parent.appendChild(element);
    return element;
  }
  // "2026-12-16T10:23:45+03:00" as the clock on the wall reads it.
  function time_of(moment) {
    return typeof moment === "string" && moment.length >= 19 ? moment.substring(11, 19) : "";
  }
  // Keeps `list` holding `count` children made by `create`, reusing those it has.
  function children(list, count, create) {
    while (list.children.length > count) {
      list.removeChild(list.lastChild);
    }
    while (list.children.length < count) {
      create(list);
    }
    return list.children;
  }
  function make_pitch(grid) {
    var card = make(grid, "article", "pitch");
    card.id = "pitch-" + (grid.children.length - 1);
    var head = make(card, "div", "desk");
    make(head, "span", "desk-name");
    make(head, "span", "status");
    for (var side = 1; side <= 2; side++) {
      var row = make(card, "div", "side");
      make(row, "span", "team team" + side);
      make(row, "span", "score score" + side);
    }
    var line = make(card, "div", "line");
    make(line, "span", "clock");
    make(line, "span", "state");
    make(card, "div", "snitch");
    make(card, "div", "problem");
  }
  function show_desks(desks) {
    document.getElementById("no-pitches").hidden = desks.length > 0;
    var cards = children(document.getElementById("pitches"), desks.length, make_pitch);
    desks.forEach(function (desk, i) {
      var card = cards[i];
      var board = desk.board;
      var part = function (name) { return card.querySelector("." + name); };
      card.classList.toggle("offline", !desk.online);
      set(part("desk-name"), desk.name);
      set(part("status"), desk.online ? "" : desk.last_seen ? "нет связи с " + time_of(desk.last_seen) : "нет связи");
      var set_up = board && board.team1.name;
      set(part("team1"), set_up ? board.team1.name : (board ? "матч не начат" : "—"));
      set(part("team2"), set_up ? board.team2.name : "");
      set(part("score1"), set_up ? String(board.team1.score) : "");
      set(part("score2"), set_up ? String(board.team2.score) : "");
      set(part("clock"), board ? board.clock : "");
      set(part("state"), !set_up ? "" : board.timeout ? "Таймаут" : board.running ? "" : "Часы остановлены");
      set(part("snitch"), board && board.snitch ? "Снитч пойман: " + board.snitch : "");
      set(part("problem"), desk.online ? "" : desk.problem || "");
    });
  }
  function fill_table(id, rows, cells) {
    var body = document.querySelector("#" + id + " tbody");
    var lines = children(body, rows.length, function (parent) {
      var line = make(parent, "tr");
      cells.forEach(function (cell) {
        make(line, "td", cell.name ? "name" : cell.wide ? "wide" : "");
      });
    });
    rows.forEach(function (row, i) {
      cells.forEach(function (cell, j) {
        set(lines[i].children[j], String(cell.value(row)));
      });
    });
  }
  function show_results(results) {
    document.getElementById("book").hidden = results.matches.length === 0;
    document.getElementById("no-matches").hidden = results.matches.length > 0;
    var items = children(document.getElementById("matches"), results.matches.length, function (list) {
      var item = make(list, "li");
      make(item, "span", "name");
      make(item, "span", "result");
      make(item, "span", "name");
      make(item, "span", "where");
    });
    // Short names in the narrow list, the full ones on hovering; where and when it was saved below.
    results.matches.forEach(function (match, i) {
      var parts = items[i].children;
      set(parts[0], match.short1 || match.team1);
      set(parts[1], match.score1 + " : " + match.score2);
      set(parts[2], match.short2 || match.team2);
      parts[0].title = match.team1;
      parts[2].title = match.team2;
      parts[0].classList.toggle("winner", match.score1 > match.score2);
      parts[2].classList.toggle("winner", match.score2 > match.score1);
      set(parts[3], [match.desk || match.file, match.saved ? match.saved.substring(11, 16) : ""]
        .filter(function (text) { return text; }).join(" · "));
    });
    fill_table("standings", results.standings, [
      {value: function (team) { return team.place; }},
      {name: true, value: function (team) { return team.team; }},
      {value: function (team) { return team.played; }},
      {value: function (team) { return team.won; }},
      {value: function (team) { return team.lost; }},
      {wide: true, value: function (team) { return team.points_for; }},
      {wide: true, value: function (team) { return team.points_against; }},
      {value: function (team) { return (team.difference > 0 ? "+" : "") + team.difference; }}
    ]);
    fill_table("scorers", results.scorers.slice(0, 10), [
      {value: function (scorer) { return scorer.place; }},
      {name: true, value: function (scorer) { return scorer.player; }},
      {name: true, value: function (scorer) { return scorer.short || scorer.team; }},
      {value: function (scorer) { return scorer.goals; }}
    ]);
    document.getElementById("refused-section").hidden = results.refused.length === 0;
    var refused = children(document.getElementById("refused"), results.refused.length, function (list) {
      make(list, "li");
    });
    results.refused.forEach(function (item, i) {
      set(refused[i], (item.desk ? item.desk + ": " : "") + item.file + " — " + item.reason);
    });
  }
  function note(which) {
    document.body.classList.toggle("lost", which === "lost");
    document.body.classList.toggle("waiting", which === "waiting");
  }
  function again(full) {
    note(full ? "waiting" : "lost");
    setTimeout(connect, full ? 2000 + Math.random() * 3000 : 1000);
  }
  function connect() {
    var source = new EventSource("/events");
    source.onopen = function () {
      note("");
    };
    source.addEventListener("desks", function (event) {
      note("");
      show_desks(JSON.parse(event.data).desks);
    });
    source.addEventListener("results", function (event) {
      note("");
      show_results(JSON.parse(event.data));
    });
    source.onerror = function () {
      if (source.readyState !== EventSource.CLOSED) {
        note("lost");
        return;
      }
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
