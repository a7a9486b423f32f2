// A match rebuilt from a protocol read back: the teams, every player's position, the starting
// line-up, every log row as it was saved, and the counters by applying the rows' commands in
// order with nothing asked (a catch counts as confirmed, a timeout opens nothing).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "event_log.h"
#include "match_engine.h"
#include "model.h"
#include "protocol_reader.h"

// Answers for a player with several roles whose role letter no row's description shows.
using TPositionQuestion =
    std::function<TValue(const TPlayer& player, const TTeam& team, const std::vector<std::string>& roles)>;

// Told of every row whose command was applied, right after its effect.
using TRowApplied = std::function<void(const TCommand& command, const TEffect& effect)>;

// Rebuilds into `match` (its counters and positions start from zero) and `log` (which must hold
// nothing but its header and trailing row). Returns what could not be rebuilt, row by row: a
// command that is refused now stays in its row as saved and counts nothing. The file's last row
// is the trailing row, unless its command counts: then an empty one is added.
std::vector<std::string> rebuild_from_protocol(TMatch& match, TLogRows& log, TMatchEngine& engine,
                                               const TProtocol& protocol, const TPositionQuestion& ask,
                                               const TRowApplied& applied = {});

// read_protocol, and then refused when a row's description names other players or teams than the
// loaded league has under its command's ids: the protocol of another league whose ids happen to
// match must not be counted as this league's match. Only descriptions that name a player the way
// the desk writes one are compared: a row typed by hand (its description empty or its command)
// names nobody.
TProtocolRead read_league_protocol(std::string_view bytes, const TMatch& league);

// The position question of the match set-up, for a player with several roles.
std::string position_question(const TPlayer& player, const TTeam& team, std::size_t roles);
