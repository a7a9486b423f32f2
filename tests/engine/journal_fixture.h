// A match of the sample league played at random as a secretary would, for the tests of what keeps
// a match (the journal, the undo history): teams 1 and 2 set up, then event types, players and the
// log's editing chosen by a seed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lineups.h"
#include "match_session.h"
#include "session_driver.h"
#include "test_files.h"

class Journal : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(std::filesystem::path(FIELDTALLY_SOURCE_DIR) / "config", folder.path(),
                              std::filesystem::copy_options::recursive);
        std::filesystem::remove_all(folder.path() / "logs");
        first.load_configuration(folder.path());
    }
    // Teams 1 and 2, the first seven of each on the field.
    void set_up_match(TMatchSession& session) {
        ASSERT_TRUE(session.set_up_match({1, 2}, first_seven(session.match(), {1, 2})));
    }
    // What a secretary does most, at random from `seed`: event types and players, then the log's
    // editing; the clock now and then.
    void play(TMatchSession& session, TSessionDriver& secretary, unsigned seed, int steps) {
        std::mt19937 random(seed);
        for (int step = 0; step < steps && session.log().row_count() < 200; ++step) {
            now += random() % 3000;
            if (random() % 40 == 0) {
                session.toggle_clock();
            }
            static const int weights[12] = {18, 30, 4, 8, 9, 4, 10, 3, 9, 2, 1, 2};
            int pick = static_cast<int>(random() % 100);
            uint8_t op = 0;
            while (pick >= weights[op]) {
                pick -= weights[op++];
            }
            auto arg = static_cast<uint8_t>(random());
            if (op == 1) {  // a row of a player table that holds a player
                const int side = static_cast<int>(random() % 2) + 1;
                std::vector<int> numbers;
                for (const auto& player :
                     session.match().teams_table[static_cast<std::size_t>(side)]->players) {
                    if (player) {
                        numbers.push_back(player->id % 100);
                    }
                }
                arg = static_cast<uint8_t>(numbers[random() % numbers.size()] << 1 | (side - 1));
            }
            secretary.step(op, arg);
        }
    }
    std::string journal_bytes() { return read_file(first.journal_path()); }
    void write_journal(const std::string& bytes) {
        std::ofstream(first.journal_path(), std::ios::binary) << bytes;
    }

    TTempFolder folder;
    uint32_t now = 5000;
    TMatchSession first{[this] { return now; }};
};
