// The program's shared state, apart from the main flow so the evaluation and the list link without it.
#include "app/program/state.h"

const std::string DataFileName = "Kennenlernen-Daten.txt";
std::string DataFilePath;
std::string CommandKey;
std::int64_t ParticipantCount = 0;
std::string ParticipantName;
std::string AnswerText;

std::int64_t ParticipantTable = -1;
std::int64_t NameField = -1;
std::int64_t AttributeField = -1;
