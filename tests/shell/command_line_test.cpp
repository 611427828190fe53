// The one parser of the command line, without starting the program: what each command line asks
// for, the German reason when it is wrong, and the help that lists every option.
#include "app/shell/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Feeds argument lists to parseCommandLine and compares the outcome with what is expected.
// Accepted arguments give a Line with the mode and the option values; refused ones give no Line
// but a German Error. Most checks run through tables of cases, with single calls for what the
// tables leave out. The environment variable KENNENLERNEN_DATA belongs to the whole process and
// changes the default data file, so the tests that depend on it set or clear it themselves.
ParsedCommandLine parse(const std::vector<std::string>& arguments)
{
    // The parser skips the first entry as the program's name; without it the first real argument
    // would be lost.
    QStringList all { QStringLiteral("kennenlernen") };
    for (const std::string& argument : arguments)
        all << QString::fromStdString(argument);
    return parseCommandLine(all);
}

// What one accepted command line must yield. An empty optional means that the option was not
// given, which differs from an empty value.
struct Accepted {
    std::vector<std::string> arguments;
    RunMode mode;
    std::optional<std::string> data;
    std::string format;
    std::optional<std::string> output;
};

TEST(CommandLineParser, ReadsEveryFormOfTheOptions)
{
    ::unsetenv("KENNENLERNEN_DATA");
    // Rows without --format expect text in every mode, so the default is filled in even where
    // nothing is evaluated. In the last row offscreen belongs to -platform and must not be taken
    // for a data file.
    const Accepted cases[] = {
        { {}, RunMode::Window, std::nullopt, "text", std::nullopt },
        { { "--data", "a.txt" }, RunMode::Window, "a.txt", "text", std::nullopt },
        { { "--data=a b.txt" }, RunMode::Window, "a b.txt", "text", std::nullopt },
        // The value of an option is no option of its own.
        { { "--data", "--help" }, RunMode::Window, "--help", "text", std::nullopt },
        { { "--evaluate", "--format=csv", "--output", "x.csv", "--data", "d" }, RunMode::Evaluate, "d", "csv", "x.csv" },
        { { "--evaluate", "--format", "pdf" }, RunMode::Evaluate, std::nullopt, "pdf", std::nullopt },
        { { "-h" }, RunMode::Help, std::nullopt, "text", std::nullopt },
        { { "--help" }, RunMode::Help, std::nullopt, "text", std::nullopt },
        { { "-v" }, RunMode::Version, std::nullopt, "text", std::nullopt },
        { { "--version" }, RunMode::Version, std::nullopt, "text", std::nullopt },
        // --help and --version win over everything, mistakes too.
        { { "--evaluate", "--help" }, RunMode::Help, std::nullopt, "text", std::nullopt },
        { { "--gibtsnicht", "-v" }, RunMode::Version, std::nullopt, "text", std::nullopt },
        // Qt's own options are left for the QApplication.
        { { "-platform", "offscreen", "-style=Fusion", "-reverse", "--data", "d" }, RunMode::Window, "d", "text",
          std::nullopt },
    };
    for (const Accepted& c : cases) {
        // The rows have no names, so the joined arguments tell in a failure message which one it
        // was.
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += a + " ";
        const ParsedCommandLine parsed = parse(c.arguments);
        // Must stop the test on failure, because the lines below read through parsed.Line.
        ASSERT_TRUE(parsed.Line) << shown << parsed.Error;
        EXPECT_EQ(parsed.Line->Mode, c.mode) << shown;
        EXPECT_EQ(parsed.Line->Data, c.data) << shown;
        EXPECT_EQ(parsed.Line->Format, c.format) << shown;
        EXPECT_EQ(parsed.Line->Output, c.output) << shown;
    }
    // The option is left to Qt, yet the parser notes that it was there.
    EXPECT_TRUE(parse({ "-platform", "offscreen" }).Line->PlatformNamed);
    EXPECT_FALSE(parse({}).Line->PlatformNamed);
}

TEST(CommandLineParser, SaysInGermanWhatIsWrong)
{
    struct Refused {
        std::vector<std::string> arguments;
        std::string error;
    };
    // Where several conditions are unmet, the outer one is named first: --participant alone asks
    // for --evaluate, and with --evaluate it asks for --format pdf. One bare file name is allowed,
    // so of a.txt and b.txt only the second is refused; after --data even the first bare name is
    // one too many. 31.02.2027 has the right form but is no day of the calendar, and it is refused
    // as well.
    const Refused cases[] = {
        { { "--daten", "x" }, "Unbekannte Option: --daten" },
        { { "-x" }, "Unbekannte Option: -x" },
        { { "--data" }, "--data braucht einen Wert." },
        { { "--data=" }, "--data braucht einen Wert." },
        { { "--evaluate", "--output" }, "--output braucht einen Wert." },
        { { "--evaluate=ja" }, "--evaluate nimmt keinen Wert." },
        { { "--format", "csv" }, "--format gilt nur zusammen mit --evaluate." },
        { { "--output", "x" }, "--output gilt nur zusammen mit --evaluate." },
        { { "--participant", "Anna Berg" }, "--participant gilt nur zusammen mit --evaluate." },
        { { "--evaluate", "--participant", "Anna Berg" }, "--participant gilt nur zusammen mit --format pdf." },
        { { "--evaluate", "--format=csv", "--event-name", "Fest" }, "--event-name gilt nur zusammen mit --format pdf." },
        { { "--evaluate", "--format=pdf", "--event-date", "31.02.2027" },
          "--event-date: \"31.02.2027\" ist kein Datum (TT.MM.JJJJ)." },
        { { "--evaluate", "--format=pdf", "--overview=" }, "--overview braucht einen Wert." },
        { { "a.txt", "b.txt" }, "Unerwartetes Argument: b.txt" },
        { { "--data", "a.txt", "b.txt" }, "Unerwartetes Argument: b.txt" },
        { { "--remove" }, "--remove braucht einen Wert." },
        { { "--yes" }, "--yes gilt nur zusammen mit --erase." },
        { { "--list", "--erase" }, "--list und --erase lassen sich nicht verbinden." },
    };
    for (const Refused& c : cases) {
        const ParsedCommandLine parsed = parse(c.arguments);
        // Nothing below reads through Line, so a failure here need not keep the remaining rows
        // from being checked.
        EXPECT_FALSE(parsed.Line) << c.error;
        EXPECT_EQ(parsed.Error, c.error);
    }
}

TEST(CommandLineParser, ReadsTheCardsOptionsOfThePdf)
{
    // The umlauts check that names and paths come through the conversion to QString and back
    // unchanged.
    const ParsedCommandLine parsed = parse({ "--evaluate", "--format", "pdf", "--participant", "Jörg Müßig",
                                             "--event-name", "Sommerfest", "--event-date", "14.6.2027", "--overview",
                                             "ü.pdf" });
    ASSERT_TRUE(parsed.Line) << parsed.Error;
    EXPECT_EQ(parsed.Line->Participant, "Jörg Müßig");
    EXPECT_EQ(parsed.Line->EventName, "Sommerfest");
    // A German date, here with a month of one digit, is stored in ISO form: 14.6.2027 becomes
    // 2027-06-14. A date already in ISO form, as below, stays as it is.
    EXPECT_EQ(parsed.Line->EventDate, "2027-06-14");
    EXPECT_EQ(parsed.Line->Overview, "ü.pdf");
    EXPECT_EQ(parse({ "--evaluate", "--format=pdf", "--event-date=2027-06-14" }).Line->EventDate, "2027-06-14");
    // An option left out stays empty rather than becoming an empty name.
    EXPECT_EQ(parse({ "--evaluate", "--format=pdf" }).Line->Participant, std::nullopt);
}

TEST(CommandLineParser, TheScriptsDataFileIsTheDefaultAndDataWins)
{
    ::setenv("KENNENLERNEN_DATA", "/srv/daten/kl.txt", 1);
    // With the variable set, a command line without a data file takes its path, for the window as
    // for --evaluate.
    EXPECT_EQ(parse({}).Line->Data, "/srv/daten/kl.txt");
    EXPECT_EQ(parse({ "--evaluate" }).Line->Data, "/srv/daten/kl.txt");
    // A file named on the command line wins over the variable, whether through --data or, as
    // below, on its own.
    EXPECT_EQ(parse({ "--data", "eigene.txt" }).Line->Data, "eigene.txt");
    // The desktop entry's %f: one file named on its own is the data file.
    EXPECT_EQ(parse({ "abend.txt" }).Line->Data, "abend.txt");
    ::unsetenv("KENNENLERNEN_DATA");
}

TEST(CommandLineParser, TheEventsCommandsAndTheirValues)
{
    const ParsedCommandLine removal = parse({ "--data", "d.txt", "--remove", "Anna Berg" });
    ASSERT_TRUE(removal.Line);
    EXPECT_EQ(removal.Line->Mode, RunMode::Remove);
    // The name is a single argument, blank included, as a shell passes it when quoted.
    EXPECT_EQ(removal.Line->RemoveName, "Anna Berg");
    EXPECT_EQ(parse({ "--list" }).Line->Mode, RunMode::List);
    const ParsedCommandLine erase = parse({ "--erase", "--yes" });
    ASSERT_TRUE(erase.Line);
    EXPECT_EQ(erase.Line->Mode, RunMode::Erase);
    EXPECT_TRUE(erase.Line->Yes);
    // --erase without --yes is accepted too; the parser only reports the difference and leaves the
    // rest to its caller.
    EXPECT_FALSE(parse({ "--erase" }).Line->Yes);
}

TEST(CommandLineParser, TheHelpListsEveryOptionAndTheDefaultDataFile)
{
    // The default path is passed in, so the expected text does not depend on the machine or on the
    // user's home.
    const std::string help = helpText("/home/anna/.local/share/kennenlernen/Kennenlernen-Daten.txt");
    EXPECT_EQ(help.rfind("Aufruf: kennenlernen", 0), 0u) << help;
    // Fragments rather than the whole text, so the wording around them can change without breaking
    // the test.
    for (const char* shown : { "--data DATEI", "(ohne --data: /home/anna/.local/share/kennenlernen/Kennenlernen-Daten.txt)",
                               "--evaluate", "--format FORMAT", "text (Vorgabe), csv oder pdf", "--output DATEI",
                               "--participant NAME", "--event-name TEXT", "--event-date DATUM", "--overview DATEI",
                               "-h, --help", "-v, --version", "Rückgabewert" })
        EXPECT_NE(help.find(shown), std::string::npos) << shown;
    // Qt's options are Qt's to explain.
    EXPECT_EQ(help.find("platform"), std::string::npos);
}

} // namespace
