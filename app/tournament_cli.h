// fieldtally-tournament: follows every desk of a tournament day and serves one page of them all,
// with the results and the standings of the matches the desks saved. Kept apart from main() so
// that its command line is tested without starting it.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "http_client.h"

struct TTournamentDesk {
    std::string name;
    THttpAddress address;
};

struct TTournamentOptions {
    std::filesystem::path folder;
    std::filesystem::path config;
    int port = 8090;
    std::string listen = "0.0.0.0";  // the whole network: the page is for the venue's screens
    std::vector<TTournamentDesk> desks;
    bool help = false;
    bool version = false;
};

extern const char* const tournament_usage;

// The command line, then the desks of DIR/tournament.ini before those of the command line (a desk
// named twice is followed once), each without a name called «Площадка N». Nothing, and what is wrong
// in the user's words in `error`, when it cannot be followed.
std::optional<TTournamentOptions> tournament_options(const std::vector<std::string>& arguments,
                                                     const std::filesystem::path& default_config,
                                                     std::string& error);

// Runs until SIGINT or SIGTERM. Exit statuses: 0 stopped; 1 the page cannot be served (its port is
// taken) or the folder cannot be kept; 2 a wrong command line or a league without its files.
int run_tournament(const TTournamentOptions& options, std::ostream& out, std::ostream& err);
