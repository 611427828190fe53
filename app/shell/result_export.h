// The evaluation's results that leave the screen: the evaluation text, the ranked CSV table and the
// match cards as PDF, from the menu (save dialog, print dialog) and from the command line.
#pragma once

#include "app/program/matching.h"
#include "app/shell/match_cards.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

enum class ExportFormat { Text, Csv, Pdf };

// "text", "csv" or "pdf".
std::optional<ExportFormat> exportFormatNamed(const std::string& name);

// The export's bytes: the evaluation text exactly as the clipboard gets it (LF line ends), the CSV table, or the
// PDF cards under the event (which need a QGuiApplication). For two or more participants.
std::string exportBytes(const std::vector<Participant>& participants, ExportFormat format,
                        const CardEvent& event = {});

// The evaluation text (LF line ends) or the CSV table handed to `put` piece by piece as it is made,
// so that its size is the disk's business and not the memory's. For two or more participants.
// 0, or the first errno code of `put`.
int streamExport(const std::vector<Participant>& participants, ExportFormat format,
                 const std::function<int(std::string_view)>& put);

extern const char* const kTooFewParticipants;

// The overview's file beside the cards' PDF: "karten.pdf" -> "karten-Übersicht.pdf".
std::string overviewPathFor(const std::string& cardsPath);

// "Ablage → Auswertung exportieren…": a save dialog for CSV or PDF, then for the PDF the event and
// whether the organisers' overview goes into a file of its own; then the stored participants as
// they are now, written privately. UI thread.
void exportEvaluationWithDialog(QWidget* parent);

// "Ablage → Drucken…": the event and whether the overview is printed too, then the cards through
// the print dialog, its page range and copies kept. UI thread.
void printMatchCardsWithDialog(QWidget* parent);

// "Karte drucken…": the card of the participant of this name alone, again, under the event
// remembered for the data file, through the print dialog. UI thread.
void printParticipantCardWithDialog(QWidget* parent, const std::string& name);
