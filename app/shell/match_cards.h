// The match cards on paper: one card per participant, four to a page (A6 on A4) with cut marks,
// then the organiser's overview. Painted with QPainter on a PDF writer or on a printer.
#pragma once

#include "app/program/ranking.h"

#include <QByteArray>
#include <QString>

class QPagedPaintDevice;

// Heading of participant's card.
QString cardHeading(const std::string& name);

// Paints on a device whose paint rectangle is the whole sheet (no margins): the printer full-page,
// the PDF writer without margins. The cards take the page's quarters, whatever its size. False when
// the device cannot be painted on (a printer that does not start).
bool paintMatchCards(QPagedPaintDevice& device, const Ranking& ranking);

// The cards and the overview as an A4 PDF document.
QByteArray matchCardsPdf(const Ranking& ranking);
