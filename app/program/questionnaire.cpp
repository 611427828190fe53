/*
 * Keeps a growing list of text items behind a read pointer, fills it with the statements and loads
 * the participant data file. The set-up appends the statements before the first load; reading the
 * file again goes through the load alone, so they are not appended twice.
 */
#include "app/program/questionnaire.h"

#include "app/program/datafile_access.h"
#include "app/program/datafile_place.h"
#include "app/program/state.h"
#include "store/datafile.h"
#include "store/store.h"
#include "toolbox/runtime/strings.h"

std::vector<std::string> DataList;
std::int64_t DataCount = 0;
std::int64_t DataPointer = 1;

void AddDataItems(const std::string& text)
{
    std::string rest = text;
    do {
        auto [item, remainder] = t_SplitItem(rest);
        DataList.push_back(std::move(item));
        ++DataCount;
        rest = std::move(remainder);
    } while (!rest.empty());
}

std::string ReadDataItem()
{
    // DataPointer counts from 1: with 38 items, pointer 38 reads index 37 and moves to 39, which
    // yields the empty string.
    if (DataCount < DataPointer || DataPointer < 1)
        return {};
    return DataList[static_cast<std::size_t>(DataPointer++ - 1)];
}

void SetUpQuestionnaire()
{
    for (const std::string_view statement : kStatements)
        AddDataItems(std::string(statement));
    OpenTheDataFile();
}

void OpenTheDataFile()
{
    // The table and its fields are made by the load, under the store's lock.
    DataFileNotices = openDataFile(dataFilePlaceInUse().ReadOnlyOriginal.empty() ? DataFilePath
                                                                                : dataFilePlaceInUse().ReadOnlyOriginal);
    ParticipantCount = participantCount();
}
