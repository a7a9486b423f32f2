// A small match for the engine tests: teams 7 and 8 play, team 9 is loaded but not playing,
// team 1 has gaps in its numbers; the event types use every parameter kind.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "match_host.h"
#include "model.h"

// Positions by player number for teams 7 and 8: numbers 1..7 start on the field
// (three chasers, two beaters, a seeker, a keeper), 8 and 9 sit on the bench.
inline void add_player(TTeam& team, int number, int position, bool on_field, std::string fio,
                       std::string nick = {}) {
    if (team.players.size() < static_cast<std::size_t>(number) + 1) {
        team.players.resize(static_cast<std::size_t>(number) + 1);
    }
    auto player = std::make_unique<TPlayer>();
    player->id = team.id * 100 + number;
    player->position = static_cast<uint8_t>(position);
    player->on_field = on_field ? 1 : 0;
    player->fio = std::move(fio);
    player->nick = std::move(nick);
    team.players[static_cast<std::size_t>(number)] = std::move(player);
}

inline std::unique_ptr<TTeam> make_team(int id, std::string name, std::string shortname) {
    auto team = std::make_unique<TTeam>();
    team->id = id;
    team->name = std::move(name);
    team->shortname = std::move(shortname);
    return team;
}

inline TMatch make_fixture_match() {
    TMatch match;
    match.teams_table.resize(10);
    const int positions[] = {0, 0, 0, 0, 1, 1, 2, 3, 0, 1};  // by number; index 0 unused
    for (int id : {7, 8, 9}) {
        auto team = make_team(id, "Команда " + std::to_string(id), "К" + std::to_string(id));
        for (int number = 1; number <= 9; ++number) {
            add_player(*team, number, positions[number], number <= 7,
                       "Игрок " + std::to_string(id * 100 + number),
                       number == 1 ? "Ник" + std::to_string(id) : "");
        }
        match.teams_table[static_cast<std::size_t>(id)] = std::move(team);
    }
    auto sparse = make_team(1, "Первая", "П1");
    add_player(*sparse, 0, 0, true, "Нулевой");
    add_player(*sparse, 2, 0, true, "Второй");
    match.teams_table[1] = std::move(sparse);
    seat_teams(match, 7, 8);

    auto type = [](std::string name, std::string code, std::vector<std::string> params) {
        return TEvent{0, std::move(name), std::move(code), std::move(params), {}, {}};
    };
    match.event_types = {
        type("Гол", "g", {"?"}),
        type("Фол", "f", {"*", "reason"}),
        type("Технический фол", "r", {"*"}),
        type("Замена", "c", {"?", "o"}),
        type("Автогол", "a", {"?"}),
        type("Таймаут", "t", {"t"}),
        type("Снитч", "s", {"c"}),
        type("Карточка", "y", {"*", "card"}),
        type("Перерыв", "p", {}),
        type("Позиции", "x", {"h", "b", "c", "g"}),
        type("Второй гол", "g", {"*", "*"}),  // the first type of a code decides
        type("Пробел", " ", {}),
    };
    for (std::size_t i = 0; i < match.event_types.size(); ++i) {
        match.event_types[i].number = static_cast<int32_t>(i + 1);
    }
    match.event_kinds = {TEventKind{"reason", "Причина?", "Другая причина", {"Толчок", "Захват"}},
                         TEventKind{"card", "Выберите вариант", "Другой вариант", {"Жёлтая"}}};
    return match;
}

// Records every call of the engine and answers from a script.
class TFakeHost : public TMatchHost {
public:
    std::vector<std::string> calls;
    std::deque<bool> snitch_answers;  // the referees' answers, in order; Yes when none is left
    bool offer_save = true;
    bool running = true;  // the match clock, as the engine asks it before a timeout

    void show_rejection(const std::string& message) override { calls.push_back("rejection: " + message); }
    void warn_removal(const std::string& message) override { calls.push_back("warning: " + message); }
    bool referees_confirm_snitch() override {
        calls.push_back("snitch?");
        if (snitch_answers.empty()) {
            return true;
        }
        const bool answer = snitch_answers.front();
        snitch_answers.pop_front();
        return answer;
    }
    void toggle_clock() override {
        calls.push_back("clock");
        running = !running;
    }
    bool clock_running() const override { return running; }
    void event_stops_clock(bool, int) override { calls.push_back("clock"); }
    std::optional<std::string> run_timeout(int row) override {
        calls.push_back("timeout " + std::to_string(row));
        return std::nullopt;
    }
    bool offer_save_after_snitch() override { return offer_save; }
    void save_protocol() override { calls.push_back("save"); }
    void remove_log_row(int row) override { calls.push_back("remove " + std::to_string(row)); }
    void refresh_team_grids() override { calls.push_back("grids"); }
    void refresh_score_labels() override { calls.push_back("scores"); }
};
