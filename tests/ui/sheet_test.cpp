// The game sheet on paper, read back from its PDF with Poppler's tools: what the referees sign, how
// many pages a match takes, and that the printer gets the same pages as the PDF.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QRegularExpression>

#include "GameSheet.h"
#include "companion.h"
#include "sha256.h"
#include "sheet_fixture.h"

namespace {

class GameSheetPdf : public testing::Test {
protected:
    // The sheet of the saved protocol, written as a PDF; its path.
    fs::path sheet_pdf(const fs::path& protocol, const std::string& name = "sheet.pdf") {
        const TSheetRead read = sheet_of_protocol(protocol, match.session.match());
        EXPECT_TRUE(read.sheet.has_value()) << read.problem;
        const fs::path pdf = folder.path() / name;
        if (read.sheet) {
            const auto error = TGameSheet(*read.sheet).write_pdf(QString::fromStdString(pdf.string()));
            EXPECT_FALSE(error.has_value()) << error->toStdString();
        }
        return pdf;
    }
    static TMatchParticulars officials() {
        TMatchParticulars particulars;
        particulars.tournament = "Кубок Волги 2025";
        particulars.place = "Казань, стадион «Ракета»";
        particulars.pitch = "Поле № 2";
        particulars.head_referee = "Иванов Иван Иванович";
        particulars.assistant_referees = "Петров П. П., Сидоров С. С.";
        particulars.snitch_referee = "Кузнецов Кирилл";
        particulars.secretary = "Смирнова Анна";
        particulars.timekeeper = "Попов Денис";
        return particulars;
    }

    TTempFolder folder;
    TSheetMatch match{folder.path()};
};

TEST_F(GameSheetPdf, TheSheetSaysWhatTheRefereesSign) {
    match.set_up(1, 2);
    match.play(20);
    TMatchParticulars named = officials();
    named.kickoff = match.session.particulars().kickoff;
    match.session.set_particulars(named);
    // A goal corrected by hand: the sheet says so, and what it was.
    match.session.cell_loaded(log_code_column, 1, "g 101", true);
    match.session.cell_edited(log_code_column, 1, "g 102", false);
    match.session.key_down(TLogKey::enter);
    ASSERT_TRUE(match.session.corrected(1));
    const fs::path protocol = match.save();
    const fs::path pdf = sheet_pdf(protocol);
    const QString text = pdf_text(pdf);

    EXPECT_EQ(pdf_info(pdf, QStringLiteral("Pages")), "1");
    EXPECT_EQ(pdf_info(pdf, QStringLiteral("Page size")), "595 x 842 pts (A4)");
    // Every font is in the file (pdffonts: name, type, encoding, then "emb").
    const TRun fonts = run_program(QStringLiteral("pdffonts"), {QString::fromStdString(pdf.string())});
    const QStringList font_lines = fonts.out.split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(font_lines.isEmpty()) << fonts.out.toStdString();
    for (const QString& font : font_lines) {
        const QStringList columns = font.split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 5);
        EXPECT_EQ(columns[columns.size() - 5], "yes") << font.toStdString();
    }

    // The heading, the officials, the line-ups.
    for (const char* part :
         {"ПРОТОКОЛ МАТЧА ПО КВИДДИЧУ", "Турнир: Кубок Волги 2025", "Место: Казань, стадион «Ракета»",
          "Поле: Поле № 2", "Дата: 15.12.2025, начало: 09:46", "Главный судья: Иванов Иван Иванович",
          "Помощники главного судьи: Петров П. П., Сидоров С. С.", "Судья снитча: Кузнецов Кирилл",
          "Секретарь: Смирнова Анна", "Хронометрист: Попов Денис",
          "Драконы Подмосковья — Полярные совы Мурманска", "Составы команд",
          "Алексей Сергеевич Волков («Волк»)", "Светлана Олеговна Чайкина («Чайка»)"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    }
    const TMatch& played = match.session.match();
    const QString result = QStringLiteral("Итоговый счёт %1 : %2, победитель: Драконы Подмосковья")
                               .arg(find_team(played, 1)->score)
                               .arg(find_team(played, 2)->score);
    EXPECT_TRUE(text.contains(result)) << result.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(line_with(text, QStringLiteral("Волков («Волк»)")).contains(QStringLiteral("Охотник")));
    EXPECT_TRUE(line_with(text, QStringLiteral("Волков («Волк»)")).contains(QStringLiteral(" да")));

    // Every event on a line of its own, in order, with its time, the running score where it changed,
    // and a card's reason with its penalty time.
    const TSheetRead read = sheet_of_protocol(protocol, played);
    ASSERT_TRUE(read.sheet.has_value());
    ASSERT_EQ(read.sheet->events.size(), 20u);
    const QStringList lines = event_lines(text);
    ASSERT_EQ(lines.size(), 20) << text.toStdString();
    int scores = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const TSheetEvent& event = read.sheet->events[static_cast<std::size_t>(i)];
        SCOPED_TRACE(event.event);
        const QStringList cells = lines[i].trimmed().split(QRegularExpression(QStringLiteral("\\s{2,}")));
        ASSERT_GE(cells.size(), 3) << lines[i].toStdString();
        EXPECT_EQ(cells[0], QString::number(i + 1));
        EXPECT_EQ(cells[1], QString::fromStdString(event.time));
        EXPECT_EQ(cells[2], QString::fromStdString(event.event));
        if (!event.score.empty()) {
            ASSERT_GE(cells.size(), 4);
            EXPECT_EQ(cells[3], QString::fromStdString(event.score));
            ++scores;
        }
    }
    EXPECT_GE(scores, 6);
    EXPECT_TRUE(
        line_with(text, QStringLiteral("Снитч пойман Федя(Л) (Драконы)"))
            .contains(
                QStringLiteral("%1:%2").arg(find_team(played, 1)->score).arg(find_team(played, 2)->score)));
    const QString yellow = line_with(text, QStringLiteral("Жёлтая карточка"));
    EXPECT_TRUE(yellow.contains(QStringLiteral("Неспортивное поведение")) ||
                yellow.contains(QStringLiteral("Повторное нарушение")) ||
                yellow.contains(QStringLiteral("Грубая игра")) ||
                yellow.contains(QStringLiteral("Другая причина")))
        << yellow.toStdString();
    EXPECT_TRUE(yellow.contains(QStringLiteral("удаление 1:00 или до гола"))) << yellow.toStdString();
    const QString red = line_with(text, QStringLiteral("Красная карточка"));
    EXPECT_TRUE(red.contains(QStringLiteral("удаление 2:00"))) << red.toStdString();
    EXPECT_FALSE(line_with(text, QStringLiteral("Таймаут Совы")).isEmpty());
    EXPECT_FALSE(line_with(text, QStringLiteral("Замена ")).isEmpty());
    EXPECT_TRUE(line_with(text, QStringLiteral("Гол Сокол(О) (Драконы)"))
                    .contains(QStringLiteral("исправлено вручную")));

    // The signature lines, side by side, the names known below them; and on the page the teams and
    // the protocol it was printed from.
    const QString signers = line_with(text, QStringLiteral("Капитан команды «Драконы»"));
    EXPECT_TRUE(signers.contains(QRegularExpression(
        QStringLiteral("Главный судья\\s+Капитан команды «Драконы»\\s+Капитан команды «Совы»\\s+Секретарь"))))
        << text.toStdString();
    int lines_to_sign = 0;
    for (auto runs = QRegularExpression(QStringLiteral("_{20,}"))
                         .globalMatch(line_with(text, QStringLiteral("_____")));
         runs.hasNext(); runs.next()) {
        ++lines_to_sign;
    }
    EXPECT_EQ(lines_to_sign, 4);
    EXPECT_TRUE(line_with(text, QStringLiteral("/ Иванов Иван Иванович /"))
                    .contains(QStringLiteral("/ Смирнова Анна /")));
    const std::string hash = sha256_hex(read_file(protocol));
    EXPECT_TRUE(text.contains(
        QStringLiteral("Протокол «match.fty», SHA-256 %1").arg(QString::fromStdString(hash.substr(0, 16)))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("стр. 1 из 1")));
    EXPECT_EQ(pdf_info(pdf, QStringLiteral("Title")),
              "Протокол матча Драконы Подмосковья — Полярные совы Мурманска, 15.12.2025");
}

TEST_F(GameSheetPdf, TheLargestSquadsTakeOnePageForFortyEventsAndTwoForAHundredAndTwenty) {
    // The two largest teams of the sample league (14 and 13 players).
    const struct {
        int events;
        int pages;
    } cases[] = {{40, 1}, {120, 2}, {200, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.events);
        TTempFolder own;
        TSheetMatch played(own.path());
        played.set_up(5, 3);
        played.play(c.events);
        const fs::path protocol = played.save();
        const TSheetRead read = sheet_of_protocol(protocol, played.session.match());
        ASSERT_TRUE(read.sheet.has_value()) << read.problem;
        ASSERT_EQ(read.sheet->events.size(), static_cast<std::size_t>(c.events));
        const fs::path pdf = own.path() / "sheet.pdf";
        ASSERT_FALSE(TGameSheet(*read.sheet).write_pdf(QString::fromStdString(pdf.string())).has_value());
        EXPECT_EQ(pdf_info(pdf, QStringLiteral("Pages")), QString::number(c.pages));

        const QStringList pages = pdf_pages(pdf_text(pdf));
        ASSERT_EQ(pages.size(), c.pages);
        const QString hash = QString::fromStdString(sha256_hex(read_file(protocol)).substr(0, 16));
        int rows = 0;
        for (int page = 0; page < c.pages; ++page) {
            SCOPED_TRACE(page);
            const QString& text = pages[page];
            EXPECT_TRUE(text.contains(QStringLiteral("стр. %1 из %2").arg(page + 1).arg(c.pages)));
            EXPECT_TRUE(text.contains(QStringLiteral("Уральские виверны — Грифоны Казани")));
            EXPECT_TRUE(text.contains(hash));
            // The heading on the first page, repeated in a line on the others.
            EXPECT_EQ(text.contains(QStringLiteral("ПРОТОКОЛ МАТЧА ПО КВИДДИЧУ")), page == 0);
            EXPECT_EQ(text.contains(QStringLiteral("(продолжение)")), page > 0);
            // The signatures once, at the end.
            EXPECT_EQ(text.contains(QStringLiteral("Капитан команды «Виверны»")), page == c.pages - 1);
            const int on_page = static_cast<int>(event_lines(text).size());
            EXPECT_GT(on_page, 0);  // the signatures never stand on a page of their own
            rows += on_page;
        }
        EXPECT_EQ(rows, c.events);  // every event once, none lost between pages
    }
}

// A name typed without a space, wider than its column, is broken over lines, never cut off the paper:
// read back from each half of the page, it is there whole after its label.
TEST_F(GameSheetPdf, ANameWiderThanItsColumnIsBrokenNotCut) {
    match.set_up(1, 2);
    match.play(4);
    TMatchParticulars named = officials();
    named.kickoff = match.session.particulars().kickoff;
    const QString tournament =
        QStringLiteral("Межрегиональныйоткрытыйчемпионатпоквиддичусредишкольныхкоманд");
    const QString referee =
        QStringLiteral("Иван Петрович ") + QStringLiteral("Константинопольский").repeated(6);
    named.tournament = tournament.toStdString();
    named.head_referee = referee.toStdString();
    match.session.set_particulars(named);
    const fs::path pdf = sheet_pdf(match.save());
    const auto half = [&pdf](int left) {
        const TRun run = run_program(
            QStringLiteral("pdftotext"),
            {QStringLiteral("-x"), QString::number(left), QStringLiteral("-y"), QStringLiteral("0"),
             QStringLiteral("-W"), QStringLiteral("297"), QStringLiteral("-H"), QStringLiteral("300"),
             QString::fromStdString(pdf.string()), QStringLiteral("-")});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return run.out;
    };
    const auto joined = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
    const QString left = half(0);
    const QString right = half(298);
    EXPECT_TRUE(joined(left).contains(QStringLiteral("Турнир:") + tournament)) << left.toStdString();
    EXPECT_TRUE(joined(right).contains(joined(QStringLiteral("Главный судья: ") + referee)))
        << right.toStdString();
    // Only the word that cannot fit is broken: the words before it stay whole, on their own line.
    EXPECT_TRUE(right.contains(QStringLiteral("Главный судья: Иван Петрович\n"))) << right.toStdString();
    // The other officials keep their lines below it.
    EXPECT_TRUE(right.contains(QStringLiteral("Секретарь: Смирнова Анна"))) << right.toStdString();
}

TEST_F(GameSheetPdf, WithoutItsCompanionTheSheetHasLinesToFillInByHand) {
    match.set_up(1, 2);
    match.play(10);
    TMatchParticulars named = officials();
    named.kickoff = match.session.particulars().kickoff;
    match.session.set_particulars(named);
    const fs::path protocol = match.save();
    fs::remove(companion_path(protocol));
    const QString text = pdf_text(sheet_pdf(protocol));
    for (const char* label : {"Турнир:", "Место:", "Поле:", "Главный судья:", "Помощники главного судьи:",
                              "Судья снитча:", "Секретарь:", "Хронометрист:"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(label) + QStringLiteral(" ______"))) << label;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("начало: ______")));
    EXPECT_FALSE(text.contains(QStringLiteral("Иванов")));
    EXPECT_EQ(line_with(text, QStringLiteral("/ ______")).count(QStringLiteral("/ ______")), 4);
}

TEST_F(GameSheetPdf, ThePrinterGetsThePagesOfThePdf) {
    match.set_up(1, 2);
    match.play(60);
    const fs::path protocol = match.save();
    const TSheetRead read = sheet_of_protocol(protocol, match.session.match());
    ASSERT_TRUE(read.sheet.has_value());
    const TGameSheet sheet(*read.sheet);
    const fs::path written = folder.path() / "written.pdf";
    ASSERT_FALSE(sheet.write_pdf(QString::fromStdString(written.string())).has_value());
    // A printer of another resolution, printing to a file as a print dialog's «Print to File» does.
    const fs::path printed = folder.path() / "printed.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(300);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(printed.string()));
    ASSERT_TRUE(sheet.print(printer));
    EXPECT_EQ(pdf_info(printed, QStringLiteral("Pages")), pdf_info(written, QStringLiteral("Pages")));
    // The same words in the same places: only the spaces Poppler puts between columns may differ.
    const QStringList printed_pages = pdf_pages(pdf_text(printed));
    const QStringList written_pages = pdf_pages(pdf_text(written));
    ASSERT_EQ(printed_pages.size(), written_pages.size());
    for (int page = 0; page < printed_pages.size(); ++page) {
        EXPECT_EQ(printed_pages[page].simplified(), written_pages[page].simplified());
    }
}

}  // namespace
