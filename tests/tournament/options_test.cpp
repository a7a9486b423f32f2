// The tournament's command line and tournament.ini, and the documents it serves: what a person
// types is taken or refused in words that say what to do; the desks' part of the data is JSON that a
// strict reader takes back whatever the names hold.
#include <gtest/gtest.h>

#include <cctype>

#include "encoding.h"
#include "json.h"
#include "test_files.h"
#include "tournament_cli.h"
#include "tournament_state.h"

namespace fs = std::filesystem;

namespace {

class Options : public testing::Test {
protected:
    std::optional<TTournamentOptions> read(std::vector<std::string> arguments) {
        error.clear();
        return tournament_options(arguments, "/default/league", error);
    }
    std::vector<std::string> desks(const TTournamentOptions& options) {
        std::vector<std::string> list;
        for (const TTournamentDesk& desk : options.desks) {
            list.push_back(desk.name + " " + desk.address.text);
        }
        return list;
    }

    TTempFolder folder;
    std::string error;
};

TEST_F(Options, TakesWhatIsTypedOrSaysWhatIsWrong) {
    const std::string dir = folder.path().string();
    const auto all = read({"--folder", dir, "--port", "9000", "--listen", "127.0.0.1", "--desk",
                           "http://192.168.1.20:8080/", "-d", "http://desk-2:8081", "-c", "/league"});
    ASSERT_TRUE(all) << error;
    EXPECT_EQ(all->folder, folder.path());
    EXPECT_EQ(all->port, 9000);
    EXPECT_EQ(all->listen, "127.0.0.1");
    EXPECT_EQ(all->config, "/league");
    EXPECT_EQ(desks(*all), (std::vector<std::string>{"Площадка 1 http://192.168.1.20:8080",
                                                     "Площадка 2 http://desk-2:8081"}));
    const auto defaults = read({"--folder=" + dir});
    ASSERT_TRUE(defaults) << error;
    EXPECT_EQ(defaults->port, 8090);
    EXPECT_EQ(defaults->listen, "0.0.0.0");
    EXPECT_EQ(defaults->config, "/default/league");
    EXPECT_TRUE(defaults->desks.empty());
    EXPECT_TRUE(read({"--help"})->help);
    EXPECT_TRUE(read({"-V"})->version);

    struct TCase {
        std::vector<std::string> arguments;
        std::string error;
    };
    const TCase cases[] = {
        {{}, "не указана папка турнира (--folder ПАПКА)"},
        {{"--folder"}, "после --folder нужно значение"},
        {{"--folder", dir, "--port", "http"}, "порт страницы — число от 1 до 65535, а не «http»"},
        {{"--folder", dir, "--port", "65536"}, "порт страницы — число от 1 до 65535, а не «65536»"},
        {{"--folder", dir, "--listen", "all"}, "адрес для страницы — адрес IPv4 этого компьютера"},
        {{"--folder", dir, "--desk", "192.168.1.20:8080"},
         "--desk: «192.168.1.20:8080» — адрес табло начинается с http://"},
        {{"--folder", dir, "--desk", "http://desk:8080/overlay"}, "только компьютер и порт"},
        {{"--folder", dir, "--frobnicate"}, "неизвестный параметр «--frobnicate»"},
        {{"--folder", dir, "extra"}, "лишнее в командной строке: «extra»"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_FALSE(read(c.arguments).has_value());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// tournament.ini's desks first, in its order, with their names; the command line's after them; a
// desk named twice is followed once; a wrong address names its section. The file is never written.
TEST_F(Options, TheFoldersDesksComeFirstAndEachDeskOnce) {
    const std::string ini =
        "[Desk1]\nurl=http://10.0.0.5:8080\nname=Центральная площадка\n"
        "[Заметки]\ntext=не площадка\n"
        "[Desk2]\nurl=http://10.0.0.6:8080\n";
    folder.write("tournament.ini", ini);
    const auto options = read({"--folder", folder.path().string(), "--desk", "http://10.0.0.7:8080", "--desk",
                               "http://10.0.0.5:8080/"});
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(desks(*options), (std::vector<std::string>{"Центральная площадка http://10.0.0.5:8080",
                                                         "Площадка 2 http://10.0.0.6:8080",
                                                         "Площадка 3 http://10.0.0.7:8080"}));
    EXPECT_EQ(read_file(folder.path() / "tournament.ini"), ini);
    // Written in Windows-1251 by an older editor: read as well.
    folder.write("tournament.ini", utf8_to_cp1251("[Desk1]\nurl=http://10.0.0.5:8080\nname=Поле Б\n"));
    EXPECT_EQ(desks(*read({"--folder", folder.path().string()})),
              std::vector<std::string>{"Поле Б http://10.0.0.5:8080"});

    folder.write("tournament.ini", "[Desk1]\nurl=https://10.0.0.5:8080\n");
    EXPECT_FALSE(read({"--folder", folder.path().string()}));
    EXPECT_NE(error.find("tournament.ini, [Desk1]: «https://10.0.0.5:8080» — табло отвечает по http://"),
              std::string::npos)
        << error;
}

// Names of every sort reach the data as text: quotes, markup, line breaks and bytes that are not
// UTF-8 come back from a strict reader as they were (or as U+FFFD), and a moment carries its offset.
TEST(TournamentState, TheDesksPartIsJsonWhateverTheNamesHold) {
    TScoreboard board;
    board.left = {"<img src=x onerror=alert(1)>", "\"Д\"", 10};
    board.right = {"Совы\nМурманска", "С\\", 0};
    board.clock = "00:01:0";
    std::vector<TDeskView> views = {
        {"http://127.0.0.1:8080", "Площадка \"1\" </script>", true, std::chrono::system_clock::now(), "",
         board},
        {"http://127.0.0.1:8081", "\xff\xfe", false, std::nullopt, "никто не слушает этот порт",
         std::nullopt},
    };
    const std::string json = tournament_part(tournament_desks_json(views));
    const TJsonRead read = read_json(json);
    ASSERT_TRUE(read.value) << read.problem << "\n" << json;
    EXPECT_EQ(read.value->find("version")->integer(), 1);
    const std::vector<TJson>& desks = *read.value->find("desks")->items();
    ASSERT_EQ(desks.size(), 2u);
    EXPECT_EQ(*desks[0].find("name")->string(), "Площадка \"1\" </script>");
    EXPECT_EQ(*desks[0].find("board")->find("team1")->find("name")->string(), "<img src=x onerror=alert(1)>");
    EXPECT_EQ(*desks[0].find("board")->find("team2")->find("name")->string(), "Совы\nМурманска");
    // "2026-12-16T10:23:45+03:00": digits where the pattern has 9, the rest as it stands.
    const std::string& seen = *desks[0].find("last_seen")->string();
    const std::string pattern = "9999-99-99T99:99:99+99:99";
    ASSERT_EQ(seen.size(), pattern.size()) << seen;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        EXPECT_TRUE(pattern[i] == '9'   ? std::isdigit(static_cast<unsigned char>(seen[i])) != 0
                    : pattern[i] == '+' ? seen[i] == '+' || seen[i] == '-'
                                        : seen[i] == pattern[i])
            << seen;
    }
    EXPECT_EQ(desks[0].find("online")->boolean(), true);
    EXPECT_EQ(*desks[1].find("name")->string(), "\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_TRUE(desks[1].find("last_seen")->is_null());
    EXPECT_TRUE(desks[1].find("board")->is_null());
    EXPECT_EQ(*desks[1].find("problem")->string(), "никто не слушает этот порт");
    // The whole document: both parts under one version.
    const TJsonRead state = read_json(tournament_state(
        tournament_desks_json(views), "\"matches\":[],\"standings\":[],\"scorers\":[],\"refused\":[]"));
    ASSERT_TRUE(state.value) << state.problem;
    EXPECT_EQ(state.value->members()->size(), 6u);
}

}  // namespace
