// Three participants used by the evaluation tests and the end-to-end run: a woman who wants neither a
// married partner nor one of another religion nor one of her sex, a married man who wants a woman,
// and a man born on 29 February who does not mind.
#pragma once

#include "tests/support/stored_file.h"

#include <string>
#include <vector>

namespace three {

inline const std::string kAnnaName = "Anna Berg";
inline const std::string kBerndName = "Bernd Christ";
inline const std::string kCarlName = "Carl Dorn";

// Born 3 April 1985, woman, Evangelisch, Deutsch, 168 cm, 59 kg, Ledig, income 3, Grün,
// every statement 3, wishes: not married, same religion, other sex.
inline const std::string kAnnaAnswers = "19850403121168059234" + std::string(38, '3') + "011";
// Born 1 January 1980, man, Evangelisch, Deutsch, 180 cm, 75 kg, Verheiratet, income 4, Blau,
// statements 1 to 10 answered 1 and the rest 3, wishes: married allowed, any religion, other sex.
inline const std::string kBerndAnswers =
    "19800101021180075541" + std::string(10, '1') + std::string(28, '3') + "101";
// Born 29 February 2000, man, Evangelisch, Benelux, 175 cm, 80 kg, Ledig, income 2, Rot,
// every statement 4, wishes: married allowed, any religion, any sex.
inline const std::string kCarlAnswers = "20000229023175080222" + std::string(38, '4') + "100";

// Anna alone in a data file, as the program saves her.
inline const std::string kAnnaFile = programtest::kFileHead + programtest::record(1, kAnnaName, kAnnaAnswers);

// The three in a data file as the program saves them, numbered in this order.
inline const std::string kDataFile = kAnnaFile
    + programtest::record(2, kBerndName, kBerndAnswers) + programtest::record(3, kCarlName, kCarlAnswers);

inline std::string line(const std::string& name, const std::string& scoreAndRest)
{
    return name + std::string(40 - name.size(), ' ') + scoreAndRest + "\r";
}

// Worked out by hand:
// Anna for Carl:  H |176.4 - 175| = 1, A |98.143 - 100.246|^1.2 = 2.44 -> 2,
//                 S religion 0 + nationality 4 + status 0 + income 1 + colour 4 + 38 x 1 = 47,
//                 W |67.85 - 80| = 12: 62. Bernd is married, which Anna does not want.
// Bernd for Anna: H 3 (180 - 176.4), A 18.057^1.2 = 32.2 -> 32, S 9 + 1 + 9 + 10 x 4 = 59, W 7: 101.
//                 Carl is a man, and Bernd wants a woman.
// Carl for Anna:  the same 62 as above; for Bernd: H 5, A 20.160^1.2 = 36.8 -> 36,
//                 S 4 + 9 + 4 + 1 + 10 x 9 + 28 x 1 = 136, W 5: 182, starred since Bernd wants a woman.
inline const std::string kExpectedEvaluation =
    "Kennenlernen Auswertung\r"
    "=======================\r"
    "\r"
    "Auswertung für Anna Berg\r"
    + std::string(55, '-') + "\r"
    + line(kCarlName, "  62 Punkte.")
    + "\r"
      "Auswertung für Bernd Christ\r"
    + std::string(55, '-') + "\r"
    + line(kAnnaName, " 101 Punkte.")
    + "\r"
      "Auswertung für Carl Dorn\r"
    + std::string(55, '-') + "\r"
    + line(kAnnaName, "  62 Punkte.")
    + line(kBerndName, " 182 Punkte. *")
    + "\r"
      "Je kleiner die Punktzahl, umso besser die Übereinstimmung.\r"
      "*: Es wird das andere Geschlecht bevorzugt.\r";

// The same text as it leaves the program (clipboard, standard output): every line ends with LF.
inline std::string withLineFeeds(std::string text)
{
    for (char& c : text)
        if (c == '\r')
            c = '\n';
    return text;
}
inline const std::string kExportedEvaluation = withLineFeeds(kExpectedEvaluation);

// Anna and, after her, men with Bernd's answers under other names, as the evaluation leaves the
// program: Anna wants no married partner, each man wants a woman, so each man's list is Anna at 101.
inline std::string exportedEvaluationOfAnnaAnd(const std::vector<std::string>& men)
{
    const std::string hyphens(55, '-');
    std::string text = "Kennenlernen Auswertung\r" + std::string(23, '=') + "\r\r" + "Auswertung für " + kAnnaName
        + "\r" + hyphens + "\r\r";
    for (const std::string& man : men)
        text += "Auswertung für " + man + "\r" + hyphens + "\r" + line(kAnnaName, " 101 Punkte.") + "\r";
    return withLineFeeds(text + "Je kleiner die Punktzahl, umso besser die Übereinstimmung.\r"
                                "*: Es wird das andere Geschlecht bevorzugt.\r");
}

} // namespace three
