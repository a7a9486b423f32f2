// What the tests of the game sheet share: a match of the sample league entered through a session,
// saved as a protocol, and the PDF read back with Poppler's tools (pdftotext, pdfinfo, pdffonts).
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lineups.h"
#include "match_session.h"
#include "test_files.h"

namespace fs = std::filesystem;

// What a program printed and how it ended.
struct TRun {
    int status = -1;
    QString out;
    QString err;
};

// Runs a program to its end (a minute at most) with `environment` (the test's own by default).
inline TRun run_program(const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    TRun run;
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
        run.err = QStringLiteral("«%1» did not run: %2").arg(program, process.errorString());
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The text of a PDF as Poppler lays it out, pages apart by form feeds.
inline QString pdf_text(const fs::path& pdf) {
    const TRun run =
        run_program(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), QString::fromStdString(pdf.string()), QStringLiteral("-")});
    EXPECT_EQ(run.status, 0) << "pdftotext (Debian's poppler-utils; tools/test.sh installs it): "
                             << run.err.toStdString();
    return run.out;
}

// One field of pdfinfo's answer ("Pages", "Page size", "Title").
inline QString pdf_info(const fs::path& pdf, const QString& field) {
    const TRun run = run_program(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf.string())});
    EXPECT_EQ(run.status, 0) << "pdfinfo: " << run.err.toStdString();
    for (const QString& line : run.out.split('\n')) {
        if (line.startsWith(field + ':')) {
            return line.mid(field.size() + 1).trimmed();
        }
    }
    return {};
}

// The text's pages.
inline QStringList pdf_pages(const QString& text) {
    QStringList pages = text.split('\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

// The lines of the events' table, in order: a number, then a match time.
inline QStringList event_lines(const QString& text) {
    QStringList lines;
    static const QRegularExpression row(QStringLiteral("^\\s*\\d+\\s+\\d\\d:\\d\\d:\\d\\s"));
    for (const QString& line : text.split('\n')) {
        if (row.match(line).hasMatch()) {
            lines << line;
        }
    }
    return lines;
}

// The line of the text that holds `part`; empty when none does.
inline QString line_with(const QString& text, const QString& part) {
    for (const QString& line : text.split('\n')) {
        if (line.contains(part)) {
            return line;
        }
    }
    return {};
}

// A match of the sample league played through a session, as the tests of the sheet need one.
class TSheetMatch {
public:
    explicit TSheetMatch(const fs::path& folder) : folder_(folder) {
        fs::copy(fs::path(FIELDTALLY_SOURCE_DIR) / "config", folder_,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        session.set_wall_clock([this] { return int64_t{1765791912000} + now; });  // 15.12.2025, morning
        session.load_configuration(folder_);
    }

    // The two teams, the first seven of each on the field, and the clock started.
    void set_up(int32_t first, int32_t second) {
        const TMatchTeams teams{first, second};
        const std::vector<int32_t> on_field = first_seven(session.match(), teams);
        ASSERT_TRUE(session.set_up_match(teams, on_field));
        for (const int32_t id : {first, second}) {
            const std::size_t side = id == first ? 0 : 1;
            for (const auto& player : find_team(session.match(), id)->players) {
                if (player) {
                    const bool on = std::find(on_field.begin(), on_field.end(), player->id) != on_field.end();
                    (on ? field_[side] : bench_[side]).push_back(number_of_player(player->id));
                }
            }
        }
        now += 60000;
        session.toggle_clock();
    }

    // `count` events as the secretary enters them, every kind in turn: goals of both teams, fouls
    // and technical fouls with their reasons, yellow and red cards, substitutions, timeouts and an
    // own goal; the last one the catch by the first team's seeker.
    void play(int count) {
        for (int k = 0; k < count; ++k) {
            now += 15000;
            session.read_clock();  // as the window reads it: new rows take its time
            if (k == count - 1) {
                event(6, 1, seeker(0));
                continue;
            }
            switch (k % 10) {
                case 0:
                case 8:
                    event(0, 1, chaser(0, k));
                    break;
                case 1:
                    event(1, 2, chaser(1, k), k % 5);
                    break;
                case 2:
                    event(0, 2, chaser(1, k));
                    break;
                case 3:
                    event(7, 1, chaser(0, k), k % 4);
                    break;
                case 4: {  // a chaser of the first team out, one from the bench in
                    const int out = chaser(0, k);
                    const int in = bench_[0][static_cast<std::size_t>(k) % bench_[0].size()];
                    session.choose_event_type(3);
                    session.pick_player(1, std::to_string(out));
                    session.pick_player(1, std::to_string(in));
                    std::erase(field_[0], out);
                    std::erase(bench_[0], in);
                    field_[0].push_back(in);
                    bench_[0].push_back(out);
                    break;
                }
                case 5:
                    session.choose_event_type(5);
                    session.pick_team(k % 2 + 1);
                    break;
                case 6:
                    event(2, 2, chaser(1, k), k % 4);
                    break;
                case 7:
                    event(4, 1, chaser(0, k));
                    break;
                case 9:
                    event(8, 2, chaser(1, k), k % 3);
                    break;
            }
        }
    }

    // Saved under `name` in the folder "logs".
    fs::path save(const std::string& name = "match.fty") {
        const fs::path path = folder_ / "logs" / name;
        fs::create_directories(path.parent_path());
        const TMatchSession::TSaved saved = session.save_protocol(path);
        EXPECT_EQ(saved.error, std::nullopt);
        return path;
    }

    uint32_t now = 5000;
    TMatchSession session{[this] { return now; }};

private:
    void event(int type, int side, int number, int choice = -1) {
        session.choose_event_type(type);
        session.pick_player(side, std::to_string(number));
        if (choice >= 0) {
            session.pick_choice(choice);
        }
    }
    // A player of a side on the field who is not its seeker.
    int chaser(std::size_t side, int k) {
        std::vector<int> field;
        for (const int number : field_[side]) {
            if (number != seeker(side)) {
                field.push_back(number);
            }
        }
        return field[static_cast<std::size_t>(k) % field.size()];
    }
    int seeker(std::size_t side) {
        const int32_t team = session.match().match_teams[side + 1];
        for (const int number : field_[side]) {
            if (find_player(session.match(), team * 100 + number)->position == 2) {
                return number;
            }
        }
        return field_[side].front();
    }

    fs::path folder_;
    std::vector<int> field_[2];
    std::vector<int> bench_[2];
};
