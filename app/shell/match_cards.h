// The match cards on paper: one card per participant, four to a page (A6 on A4) with cut marks,
// and the organisers' overview when it is asked for. Painted with QPainter on a PDF writer or on a
// printer, page by page, so that a print dialog's page range and copies are kept.
#pragma once

#include "app/program/card_words.h"
#include "app/program/event_details.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <vector>

class QPagedPaintDevice;

// The event that heads every card and the overview.
struct CardEvent {
    QString Name;
    QDate Date; // null when not known
};

CardEvent cardEvent(const EventDetails& details);
EventDetails eventDetails(const CardEvent& event);

// "Sommerfest · Samstag, 14. Juni 2027", "Das Kennenlernen · …" without a name.
QString eventLine(const CardEvent& event);

// Heading of participant's card.
QString cardHeading(const std::string& name);

// What goes on paper: the cards of some participants, in this order, then the overview if asked.
struct CardSet {
    const MatchEvening* Evening { nullptr };
    CardEvent Event;
    std::vector<std::size_t> Cards;
    bool Overview { false };

    // Every participant's card.
    static CardSet all(const MatchEvening& evening, const CardEvent& event, bool overview);
};

// Which pages (numbered from 1) and how often: every copy whole one after the other (collated), or
// each page as often in a row.
struct PageChoice {
    std::function<bool(int)> Wanted; // empty: every page
    int Copies { 1 };
    bool Collate { true };
};

// The pages the set takes on the device: the cards' pages, then the overview's.
int matchCardPageCount(QPagedPaintDevice& device, const CardSet& set);

// Paints on a device whose paint rectangle is the whole sheet (no margins): the printer full-page,
// the PDF writer without margins. The cards take the page's quarters, whatever its size. False when
// no page is chosen or the device cannot be painted on (a printer that does not start).
bool paintMatchCards(QPagedPaintDevice& device, const CardSet& set, const PageChoice& choice = {});

// The set as an A4 PDF document.
QByteArray matchCardsPdf(const CardSet& set);
