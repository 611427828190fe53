// The 38 statements as the questionnaire must show them, written out here on their own so that a
// test compares the program with them rather than with its own table.
#pragma once

#include <array>
#include <string_view>

namespace programtest {

// Holds the expected wording as a fixed array of views onto string literals, so it needs no set-up
// at run time and the views stay valid for the whole program. Position is the only key: index 0 is
// the statement about independence and index 37 the one about finding friends, so inserting or
// swapping entries shifts what an indexed comparison expects. The size is part of the type: a 39th
// text would not compile, while a dropped one would leave an empty view at index 37. Lengths count
// bytes, so in UTF-8 an umlaut counts as two.
inline constexpr std::array<std::string_view, 38> kStatementTexts {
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

} // namespace programtest
