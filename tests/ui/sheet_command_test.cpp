// `fieldtally --sheet`, run as a program the way a shell runs it: with no display at all or on the
// offscreen platform, it writes the sheet the desk lays out for the same protocol, and a protocol it
// cannot read ends it with a Russian message and a status that says so.
#include <gtest/gtest.h>

#include "GameSheet.h"
#include "sheet_fixture.h"

namespace {

// The macro is joined to the rest as adjacent string literals, so it must expand to a quoted path.
// The tests start the built executable from there, and it has to exist before they run.
const QString program = QStringLiteral(FIELDTALLY_BINARY_DIR "/bin/fieldtally");

// The environment of a shell on a machine without a display: no X, no Wayland, no platform asked for.
QProcessEnvironment without_display() {
    // Starts from the whole inherited environment, so PATH and the like still reach the child.
    // QT_QPA_PLATFORM goes too, since a test run that is itself offscreen would otherwise hand its
    // platform on.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    return environment;
}

// Each test gets its own folder and match. The program runs as a separate process, so it sees the
// match only through the files saved here.
class SheetCommand : public testing::Test {
protected:
    // A match of the sample league (the program's own, beside it in the build) saved with its
    // officials; the protocol's path.
    fs::path saved_match() {
        // set_up comes first: play takes its players from the line-ups that set_up fills. Of the
        // 30 events the last, k = 29, is the catch.
        match.set_up(1, 2);
        match.play(30);
        // Changes a copy of the session's particulars and sets it back whole, so fields not named
        // here, such as the kickoff, keep their values.
        TMatchParticulars particulars = match.session.particulars();
        particulars.tournament = "Кубок Волги";
        particulars.head_referee = "Иванов Иван";
        particulars.secretary = "Смирнова Анна";
        match.session.set_particulars(particulars);
        // The name holds spaces, Cyrillic letters and extra dots, so every run also shows that
        // such a path arrives as one intact argument.
        return match.save("Драконы - Совы 15.12 10.30.fty");
    }
    static QString path_of(const fs::path& path) { return QString::fromStdString(path.string()); }

    // Declared before the match, which is built from its path; members are initialised in this
    // order and destroyed in reverse.
    TTempFolder folder;
    TSheetMatch match{folder.path()};
};

TEST_F(SheetCommand, WithoutADisplayItWritesTheSheetTheDeskPrints) {
    const fs::path protocol = saved_match();
    const TSheetRead read = sheet_of_protocol(protocol, match.session.match());
    ASSERT_TRUE(read.sheet.has_value()) << read.problem;
    const fs::path desk = folder.path() / "desk.pdf";
    ASSERT_FALSE(TGameSheet(*read.sheet).write_pdf(path_of(desk)).has_value());
    const QString expected = pdf_text(desk);
    // pdf_text returns an empty string when its tool cannot run. This makes sure the later
    // comparisons are with a real sheet and not empty with empty.
    ASSERT_TRUE(expected.contains(QStringLiteral("Главный судья: Иванов Иван")));

    QProcessEnvironment offscreen = without_display();
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const struct {
        const char* what;
        QProcessEnvironment environment;
    } cases[] = {{"no display at all", without_display()}, {"the offscreen platform", offscreen}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path sheet = folder.path() / "лист.pdf";
        // Both cases write to the same path, so without this the second could pass on the first
        // one's file.
        fs::remove(sheet);
        const TRun run = run_program(
            program, {QStringLiteral("--sheet"), path_of(protocol), QStringLiteral("-o"), path_of(sheet)},
            c.environment);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.trimmed(),
                  QStringLiteral("Протокол для подписи записан в «%1».").arg(path_of(sheet)));
        EXPECT_EQ(pdf_text(sheet), expected);
    }

    // Without -o the sheet goes beside the protocol, under its name.
    const TRun beside =
        run_program(program, {QStringLiteral("--sheet=") + path_of(protocol)}, without_display());
    EXPECT_EQ(beside.status, 0) << beside.err.toStdString();
    // Only the last extension is replaced: "15.12 10.30.fty" becomes "15.12 10.30.pdf". The copy
    // is needed because replace_extension changes the path it is called on.
    const fs::path proposed = fs::path(protocol).replace_extension(".pdf");
    ASSERT_TRUE(fs::exists(proposed));
    EXPECT_EQ(pdf_text(proposed), expected);
}

TEST_F(SheetCommand, WhatCannotBeReadOrWrittenIsSaidInRussianAndEndsItWithAStatus) {
    const fs::path protocol = saved_match();
    folder.write("broken.fty", "1\r\n2\r\n101\r\nне строка журнала\r\n");
    folder.write("foreign.fty", "1\r\n77\r\n101\r\n");
    // A folder with a protocol's extension: the path exists, yet there is no file to read.
    fs::create_directories(folder.path() / "a folder.fty");
    const fs::path sheet = folder.path() / "sheet.pdf";
    const struct {
        QStringList arguments;
        // 2 where the arguments themselves are wrong, 1 where they are well formed but reading or
        // writing fails.
        int status;
        QString message;  // what stderr begins with
    } cases[] = {
        {{QStringLiteral("--sheet"), path_of(folder.path() / "missing.fty"), QStringLiteral("-o"),
          path_of(sheet)},
         1,
         QStringLiteral("fieldtally: протокол «%1» не прочитан: ")
             .arg(path_of(folder.path() / "missing.fty"))},
        {{QStringLiteral("--sheet"), path_of(folder.path() / "broken.fty"), QStringLiteral("-o"),
          path_of(sheet)},
         1,
         QStringLiteral("fieldtally: протокол «%1» не прочитан: ")
             .arg(path_of(folder.path() / "broken.fty"))},
        {{QStringLiteral("--sheet"), path_of(folder.path() / "foreign.fty"), QStringLiteral("-o"),
          path_of(sheet)},
         1,
         QStringLiteral("fieldtally: протокол «%1» не прочитан: ")
             .arg(path_of(folder.path() / "foreign.fty"))},
        {{QStringLiteral("--sheet"), path_of(folder.path() / "a folder.fty"), QStringLiteral("-o"),
          path_of(sheet)},
         1,
         QStringLiteral("fieldtally: протокол «%1» не прочитан: ")
             .arg(path_of(folder.path() / "a folder.fty"))},
        {{QStringLiteral("--sheet"), path_of(protocol), QStringLiteral("-o"),
          path_of(folder.path() / "sheet.txt")},
         2,
         QStringLiteral("fieldtally: протокол для подписи записывается в файл *.pdf")},
        {{QStringLiteral("--sheet"), path_of(protocol), QStringLiteral("-o"),
          path_of(folder.path() / "no" / "sheet.pdf")},
         1,
         QStringLiteral("fieldtally: протокол для подписи не записан в «%1»: ")
             .arg(path_of(folder.path() / "no" / "sheet.pdf"))},
        {{QStringLiteral("-o"), path_of(sheet)},
         2,
         QStringLiteral("fieldtally: файл -o — это протокол для подписи")},
        {{QStringLiteral("--sheet")}, 2, QStringLiteral("fieldtally: после --sheet нужно указать протокол")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const TRun run = run_program(program, c.arguments, without_display());
        // run_program gives -1 for a crash or a timeout, so neither can pass for an expected 1 or
        // 2.
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.toStdString();
        // A message ending in ": " with nothing after it fails here: trimming takes its last
        // space, leaving it one character shorter than the expected beginning.
        EXPECT_GT(run.err.trimmed().size(), c.message.size()) << "the reason follows";
        // The cases share this path and nothing removes it between them, so a sheet written by one
        // would fail the later ones too.
        EXPECT_FALSE(fs::exists(sheet));
    }
}

}  // namespace
