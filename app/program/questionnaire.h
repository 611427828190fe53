// What a participant is: the questions, their answer codes and the 38 statements. Set up once per
// run, with the participant table of the record store (state.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern std::vector<std::string> DataList;
extern std::int64_t DataCount;
extern std::int64_t DataPointer;

// One option list as shown under its question: the digit, two blanks, the text.
using OptionLines = std::array<std::string_view, 5>;

inline constexpr OptionLines kReligionLines {
    "1  Katholisch", "2  Evangelisch", "3  Keine Religionsgemeinschaft", "4  Jüdisch", "5  Sonstige",
};
inline constexpr OptionLines kNationalityLines {
    "1  Deutsch", "2  Österreich", "3  Benelux, Frankreich", "4  Sonstige innerhalb der EG",
    "5  Außerhalb der EG",
};
inline constexpr OptionLines kMaritalStatusLines {
    "1  Geschieden", "2  Ledig", "3  Verwitwet", "4  Verlobt", "5  Verheiratet",
};
inline constexpr OptionLines kIncomeLines {
    "1      0 ...  800", "2    801 ... 1600", "3   1601 ... 3200", "4   3201 ... 6400", "5   6401 .....",
};
// Five colours in three lines: 1 Blau, 2 Rot, 3 Keine der Genannten, 4 Grün, 5 Gelb.
inline constexpr std::array<std::string_view, 3> kColourLines {
    "1  Blau        4  Grün", "2  Rot         5  Gelb", "3  Keine der Genannten",
};
inline constexpr OptionLines kOpinionScaleLines {
    "1  Ja, stimmt genau",
    "2  Stimmt teilweise, stimmt vielleicht",
    "3  Ich habe dazu keine Meinung, ich weiß nicht",
    "4  Stimmt eher nicht, vielleicht nicht",
    "5  Nein, das stimmt nicht, bestimmt nicht",
};
inline constexpr std::array<std::string_view, 3> kWishQuestions {
    "Der gewünschte Partner darf verheiratet sein? ",
    "Der gewünschte Partner soll meiner Religion angehören? ",
    "Der gewünschte Partner soll dem anderen Geschlecht angehören? ",
};

// Statement k is answered at position 20 + k of the answer string.
inline constexpr std::array<std::string_view, 38> kStatements {
    "Ich bin sehr selbstständig",
    "Ich mag Ausländer",
    "Ich interessiere mich für Politik",
    "Politik ist Männersache",
    "Die Emanzipation der Frau muss weitergehen",
    "Ich arbeite engagiert für den Frieden",
    "Ich bin gegen einen Kernwaffenstop",
    "Ich bin für eine stärkere Staatsgewalt",
    "Schwarze und Weisse sollten getrennt bleiben",
    "Hausbesetzungen sind grundsätzlich kriminell",
    "Ladendiebstahl ist ein Kavaliersdelikt",
    "Ich mag Kinder",
    "Ich möchte gerne (mehr) Kinder haben",
    "Eine strenge Erziehung hat noch Keinem geschadet",
    "Treue ist wichtig für eine dauerhafte Beziehung",
    "Vertrauen ist die Grundlage einer Freundschaft",
    "Ich verliebe mich sehr leicht",
    "Eine dauerhafte Beziehung ist nichts für mich",
    "Für mein Privatleben habe ich zu wenig Zeit",
    "Die Uhr diktiert meinen Tagesablauf",
    "Ich bin mit meinem bisherigen Leben zufrieden",
    "Der Freitod ist eine Folgerung aus dem Recht auf ein würdiges Leben",
    "Ich glaube an Gott",
    "Die Entwicklung des Menschen ist ein Evolutionsprozess",
    "Es gibt ein Leben nach dem Tode",
    "Ich reise gerne",
    "Meinen Urlaub verbringe ich hauptsächlich in den Bergen",
    "Ich fahre gerne an die See",
    "Ich lese gerne",
    "Theater und/oder Kino sind (ist) meine Leidenschaft",
    "Ich betreibe aktiv Sport",
    "Für Fußball interesiere ich mich sehr",
    "Schach ist für mich keine Sportart",
    "In der Regel falle ich abends müde ins Bett",
    "Ich gehe gerne abends aus",
    "In großen Gesellschaften fühle ich mich wohl",
    "Ich habe einen großen Bekanntenkreis",
    "Freunde zu finden fällt mir nicht besonders schwer",
};

// Length of a complete answer string.
inline constexpr std::int64_t kAnswerLength = 61;

// Appends the comma-separated items of the text to DataList; an empty text adds one empty item.
void AddDataItems(const std::string& text);
// The next item of DataList, or "" (and DataPointer unchanged) when none is left.
std::string ReadDataItem();
// Fills the statement list, creates the participant table and appends the data file to it.
void SetUpQuestionnaire();
// Reads the data file (again): its notices for the first screen and the participant count.
void OpenTheDataFile();
