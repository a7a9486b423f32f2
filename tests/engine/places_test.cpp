/*
 * Checks which folders the program picks for its configuration, protocols and journals, using
 * throwaway directory trees. The presence of event_types.ini decides: beside the program it makes
 * the setup portable, otherwise the user's own folder is used and filled from the installed
 * sample. choose_places may copy files, while configuration_to_read finds the configuration
 * without creating anything. Steps within a test build on the files left by the steps before.
 */
#include <gtest/gtest.h>

#include "places.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

TEST(Places, BesideTheProgramWhenItsConfigurationIsThere) {
    TTempFolder folder;
    folder.write("program/event_types.ini", "[event1]\nname=x\n");
    const TPlaces places =
        choose_places(folder.path() / "program", folder.path() / "config", folder.path() / "documents",
                      folder.path() / "data", folder.path() / "sample");
    EXPECT_TRUE(places.portable);
    EXPECT_EQ(places.configuration, folder.path() / "program");
    EXPECT_EQ(places.protocols, folder.path() / "program" / "logs");
    EXPECT_EQ(places.journals, folder.path() / "program" / "logs");
    // A portable setup must leave the user's folders untouched, not even creating them.
    EXPECT_FALSE(fs::exists(folder.path() / "config"));
}

TEST(Places, AnInstalledProgramFillsTheUsersFolderOnceAndNeverOverwritesIt) {
    TTempFolder folder;
    folder.write("sample/event_types.ini", "sample types");
    folder.write("sample/events.ini", "sample kinds");
    folder.write("sample/teams/one.ini", "sample team");
    // Each call stands for one more start of the program on the same disk, so later results depend
    // on what earlier calls copied.
    auto choose = [&folder] {
        return choose_places(folder.path() / "bin", folder.path() / "config", folder.path() / "documents",
                             folder.path() / "data", folder.path() / "sample");
    };
    const TPlaces first = choose();
    EXPECT_FALSE(first.portable);
    EXPECT_TRUE(first.sample_copied);
    EXPECT_TRUE(first.problem.empty());
    EXPECT_EQ(first.configuration, folder.path() / "config" / "fieldtally");
    EXPECT_EQ(first.protocols, folder.path() / "documents" / "Fieldtally");
    EXPECT_EQ(first.journals, folder.path() / "data" / "fieldtally" / "journals");
    EXPECT_EQ(read_file(first.configuration / "teams" / "one.ini"), "sample team");

    // The user's changes stay; the next start copies nothing and says nothing.
    folder.write("config/fieldtally/teams/one.ini", "my team");
    const TPlaces again = choose();
    EXPECT_FALSE(again.sample_copied);
    EXPECT_EQ(read_file(again.configuration / "teams" / "one.ini"), "my team");

    // A configuration folder the user emptied of its event types gets them back, his teams kept.
    fs::remove(folder.path() / "config/fieldtally/event_types.ini");
    // Only event_types.ini is missing, and that alone sets off the copy again. The copy has to
    // pass over files that already exist, or the edited one.ini would go back to "sample team".
    EXPECT_TRUE(choose().sample_copied);
    EXPECT_EQ(read_file(folder.path() / "config/fieldtally/event_types.ini"), "sample types");
    EXPECT_EQ(read_file(folder.path() / "config/fieldtally/teams/one.ini"), "my team");

    // Nothing installed to copy: nothing copied, nothing to complain of (the missing files are named
    // at start-up as always).
    const fs::path bare = folder.path() / "bare";
    // Having no sample to copy is not a failure, so problem stays empty, unlike in the next test,
    // where a copy is tried and fails.
    const TPlaces none =
        choose_places(bare / "bin", bare / "config", bare / "documents", bare / "data", bare / "sample");
    EXPECT_FALSE(none.sample_copied);
    EXPECT_TRUE(none.problem.empty());
}

TEST(Places, ACopyThatFailsSaysWhy) {
    TTempFolder folder;
    folder.write("sample/event_types.ini", "sample types");
    // A plain file holds the name "config", so the folder config/fieldtally cannot be created
    // beneath it and the copy has to fail.
    folder.write("config", "a file where the folder should be");
    const TPlaces places =
        choose_places(folder.path() / "bin", folder.path() / "config", folder.path() / "documents",
                      folder.path() / "data", folder.path() / "sample");
    EXPECT_FALSE(places.sample_copied);
    EXPECT_FALSE(places.problem.empty());
}

// What fieldtally-stats reads without -c: the window's configuration, found without writing.
TEST(Places, TheStatisticsReadTheConfigurationTheWindowReads) {
    TTempFolder folder;
    // The three candidates are added from the lowest rank to the highest: the sample, the user's
    // folder, then the program's own folder. Each new event_types.ini must win over those already
    // there. The sample is found relative to the program, from usr/bin to usr/share.
    folder.write("usr/share/fieldtally/sample/event_types.ini", "sample types");
    const fs::path program = folder.path() / "usr" / "bin";
    const fs::path config_home = folder.path() / "home" / ".config";
    EXPECT_EQ(configuration_to_read(program, config_home), folder.path() / "usr/share/fieldtally/sample");
    EXPECT_FALSE(fs::exists(config_home));
    folder.write("home/.config/fieldtally/event_types.ini", "the user's types");
    EXPECT_EQ(configuration_to_read(program, config_home), config_home / "fieldtally");
    folder.write("usr/bin/event_types.ini", "beside the program");
    EXPECT_EQ(configuration_to_read(program, config_home), program);
}

}  // namespace
