// What a desk offers of the protocols it saved: only those files, with the hash of their bytes as
// they are now, their companions while they belong to those bytes, remembered across a restart,
// and nothing for a request that names anything else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "companion.h"
#include "json.h"
#include "saved_protocols.h"
#include "sha256.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

class SavedProtocols : public testing::Test {
protected:
    // A protocol "saved" as the desk saves one: its bytes and its companion beside it.
    void save(const fs::path& path, const std::string& bytes, const std::string& identity) {
        folder.write(fs::relative(path, folder.path()).string(), bytes);
        const TCompanion companion = plain_companion(identity, bytes, "2026-12-16 10:00:00");
        folder.write(fs::relative(companion_path(path), folder.path()).string(), companion_file(companion));
        EXPECT_EQ(list.saved(path), std::nullopt);
    }
    std::vector<std::string> names(TSavedProtocols& saved) {
        std::vector<std::string> result;
        for (const auto& offer : saved.offered()) {
            result.push_back(offer.name);
        }
        return result;
    }

    TTempFolder folder;
    TSavedProtocols list;
    const std::string first = "3\r\n5\r\nпервый\r\n";
    const std::string second = "3\r\n5\r\nвторой\r\n";
};

TEST_F(SavedProtocols, OffersWhatTheDeskSavedAsItIsNowAndRemembersItAcrossARestart) {
    list.keep_in(folder.path() / "logs" / saved_protocols_name);
    fs::create_directories(folder.path() / "logs");
    const fs::path one = folder.path() / "Драконы - Совы.fty";
    const fs::path two = folder.path() / "другая папка" / "Финал.fty";
    save(one, first, "a1b2c3d4e5f60718293a4b5c6d7e8f90");
    save(two, second, "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    save(one, first + "ещё\r\n", "a1b2c3d4e5f60718293a4b5c6d7e8f90");  // saved again: the latest last
    folder.write("не сохранён.fty", "3\r\n5\r\n");                     // beside them, never saved by it

    std::vector<TSavedProtocols::TOffered> offered = list.offered();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].name, "Финал.fty");
    EXPECT_EQ(offered[0].sha256, sha256_hex(second));
    EXPECT_EQ(offered[0].size, second.size());
    EXPECT_TRUE(offered[0].companion);
    EXPECT_EQ(offered[0].saved, "2026-12-16 10:00:00");
    EXPECT_EQ(offered[1].name, "Драконы - Совы.fty");
    EXPECT_EQ(offered[1].sha256, sha256_hex(first + "ещё\r\n"));

    // The desk starts again on the same folders: the same list.
    TSavedProtocols restarted;
    restarted.keep_in(folder.path() / "logs" / saved_protocols_name);
    EXPECT_EQ(names(restarted), (std::vector<std::string>{"Финал.fty", "Драконы - Совы.fty"}));

    // Edited by hand since: offered as it is now, its companion no longer its own. Deleted: gone.
    folder.write("другая папка/Финал.fty", second + "правка\r\n");
    fs::remove(one);
    offered = restarted.offered();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].sha256, sha256_hex(second + "правка\r\n"));
    EXPECT_FALSE(offered[0].companion);
    EXPECT_FALSE(restarted.bytes_of(sha256_hex(second + "правка\r\n") + ".ftm").has_value());
}

TEST_F(SavedProtocols, GivesBytesOnlyOfWhatItOffersByItsHash) {
    const fs::path one = folder.path() / "match.fty";
    save(one, first, "a1b2c3d4e5f60718293a4b5c6d7e8f90");
    folder.write("other.fty", second);
    const std::string hash = sha256_hex(first);
    EXPECT_EQ(list.bytes_of(hash), first);
    EXPECT_EQ(list.bytes_of(hash + ".ftm"), read_file(companion_path(one)));
    const std::string asked[] = {
        sha256_hex(second),             // a file beside it that the desk never saved
        sha256_hex(second) + ".ftm",    //
        "",                             //
        hash.substr(0, 63),             // one digit short
        hash + "0",                     // one too many
        "../match.fty",                 // a path
        one.string(),                   //
        std::string(64, 'A'),           // upper case is not how hashes are written here
        hash.substr(0, 60) + "%2e%2e",  //
        hash + ".fty",                  //
        hash + ".ftm.ftm",              //
        std::string(hash).replace(0, 1, "/"),
    };
    for (const std::string& request : asked) {
        SCOPED_TRACE(request);
        EXPECT_FALSE(list.bytes_of(request).has_value());
    }
    // Replaced under the desk between its list and the request: not the bytes asked for.
    folder.write("match.fty", second);
    EXPECT_FALSE(list.bytes_of(hash).has_value());
    EXPECT_EQ(list.bytes_of(sha256_hex(second)), second);
}

// The list as JSON: every name in UTF-8 (one from an older system's bytes made readable), read
// back by a strict reader.
TEST_F(SavedProtocols, ListsThemAsJson) {
    save(folder.path() / "Совы \"Север\".fty", first, "a1b2c3d4e5f60718293a4b5c6d7e8f90");
    save(folder.path() / "\xd1\xee\xe2\xfb.fty", second, "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    const TJsonRead read = read_json(list.offered_json());
    ASSERT_TRUE(read.value) << read.problem;
    EXPECT_EQ(read.value->find("version")->integer(), 1);
    const std::vector<TJson>& protocols = *read.value->find("protocols")->items();
    ASSERT_EQ(protocols.size(), 2u);
    EXPECT_EQ(*protocols[0].find("name")->string(), "Совы \"Север\".fty");
    EXPECT_EQ(protocols[0].find("size")->integer(), static_cast<int64_t>(first.size()));
    EXPECT_EQ(*protocols[0].find("sha256")->string(), sha256_hex(first));
    EXPECT_EQ(protocols[0].find("companion")->boolean(), true);
    EXPECT_EQ(*protocols[0].find("saved")->string(), "2026-12-16 10:00:00");
    EXPECT_EQ(protocols[1].find("name")->string()->find("\xef\xbf\xbd"), 0u);
}

// A list file torn or damaged gives what can be trusted of it; one of a later version, nothing,
// and the desk's next save writes it anew.
TEST_F(SavedProtocols, ADamagedListGivesWhatCanBeTrusted) {
    const fs::path file = folder.path() / saved_protocols_name;
    list.keep_in(file);
    save(folder.path() / "a.fty", first, "a1b2c3d4e5f60718293a4b5c6d7e8f90");
    save(folder.path() / "b.fty", second, "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    const std::string whole = read_file(file);
    struct TCase {
        std::string bytes;
        std::vector<std::string> offered;
    };
    const TCase cases[] = {
        {whole, {"a.fty", "b.fty"}},
        {whole.substr(0, whole.size() - 3), {"a.fty"}},  // the last line torn
        {"fieldtally-saved\t2\t~00000000\n", {}},
        {"garbage", {}},
        {"", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        folder.write(saved_protocols_name, c.bytes);
        TSavedProtocols read;
        read.keep_in(file);
        EXPECT_EQ(names(read), c.offered);
    }
    TSavedProtocols again;
    again.keep_in(file);
    EXPECT_EQ(again.saved(folder.path() / "b.fty"), std::nullopt);
    TSavedProtocols after;
    after.keep_in(file);
    EXPECT_EQ(names(after), std::vector<std::string>{"b.fty"});
}

}  // namespace
