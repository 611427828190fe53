// The program's shared state, apart from the main flow so the evaluation and the list link without it.
#include "app/program/program.h"

const std::string DataFileName = "Kennenlernen-Daten.txt";
std::string DataFilePath;
std::string CommandKey;
std::int64_t ParticipantCount = 0;
std::string ParticipantName;
std::string AnswerText;
