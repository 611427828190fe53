// Window 0 as the program builds it (the bundle's font, text below the title) on the recording
// backend, and the participant table filled directly, for calling the program's parts without its
// main routine.
#pragma once

#include "app/program/matching.h"
#include "app/program/questionnaire.h"
#include "app/program/state.h"
#include "platform/recording/recording_backend.h"
#include "store/store.h"
#include "toolbox/render/font.h"
#include "toolbox/text/area.h"

#include <vector>

namespace programtest {

// Set up once per process; the participant table starts empty (there is no data file).
inline platform::RecordingBackend& programWindow()
{
    static platform::RecordingBackend* backend = [] {
        auto* b = &platform::installRecordingBackend();
        platform::setBundlePathForTesting(KL_BUNDLE_DIR);
        t_InitTextWindow(0, 24, 80, 25, 16, "MenloBold 16x32.font");
        t_Area(0, 1, 3, 80, 25);
        DataFilePath = "/nonexistent/Kennenlernen-Daten.txt";
        SetUpQuestionnaire();
        return b;
    }();
    return *backend;
}

// Replaces the stored participants and sets ParticipantCount, as the entry loop does.
inline void storeParticipants(const std::vector<Participant>& participants)
{
    d_DeleteTableRecords(ParticipantTable);
    for (const Participant& p : participants) {
        const std::int64_t record = d_CreateRecord(ParticipantTable);
        d_SetData(ParticipantTable, record, NameField, p.Name);
        d_SetData(ParticipantTable, record, AttributeField, p.Answers);
    }
    ParticipantCount = d_RecordsInTable(ParticipantTable);
}

} // namespace programtest
