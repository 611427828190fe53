// The names of all stored participants, two to a line; never their answers.
#pragma once

// Odd-numbered names from column 1, even-numbered from column 40; the list ends with an empty line.
// The last listed name stays in ParticipantName.
void ListParticipants();
