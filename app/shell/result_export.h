// The evaluation's results that leave the screen: the evaluation text, the ranked CSV table and the
// match cards as PDF, from the menu (save dialog, print dialog) and from the command line.
#pragma once

#include "app/program/matching.h"

#include <optional>
#include <string>
#include <vector>

class QWidget;

enum class ExportFormat { Text, Csv, Pdf };

// "text", "csv" or "pdf".
std::optional<ExportFormat> exportFormatNamed(const std::string& name);

// The export's bytes: the evaluation text exactly as the clipboard gets it (LF line ends), the CSV table, or the
// PDF cards (which need a QGuiApplication). For two or more participants.
std::string exportBytes(const std::vector<Participant>& participants, ExportFormat format);

extern const char* const kTooFewParticipants;

// "Ablage → Auswertung exportieren…": a save dialog for CSV or PDF, then the stored participants
// as they are now, written privately. UI thread.
void exportEvaluationWithDialog(QWidget* parent);

// "Ablage → Drucken…": the cards through the print dialog. UI thread.
void printMatchCardsWithDialog(QWidget* parent);
