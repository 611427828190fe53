/*
 * Lays out and paints the evening's results on a paged device: recommendation cards, four to a
 * page, and after them, if wanted, an overview table for the organisers. A set of cards refers to
 * the evening by pointer and names its participants by index; the painting goes from page to card
 * to text through a small helper that turns millimetres into device pixels. The overview is laid
 * out first as lists of deferred drawing calls, because its page count must be known before single
 * pages can be chosen, counted or repeated. The PDF function runs the same painting into a memory
 * buffer.
 */
#include "app/shell/match_cards.h"

#include "toolbox/runtime/strings.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace {

const QString kFontFamily = QStringLiteral("DejaVu Sans");
const QColor kGrey(110, 110, 110);
const QColor kDark(40, 40, 40);
// Lines break between words; names from the entry are short enough for every column.
constexpr int kWrap = Qt::TextWordWrap;
// Tied to the two-by-two grid: the card painter derives column and row from the place on the page,
// and the cut marks halve the sheet once each way. Another number needs both changed.
constexpr std::size_t kCardsPerPage = 4;

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// The singular is taken for exactly 1, so 0 also reads as "Punkte".
QString scoreText(std::int64_t score)
{
    return fromUtf8(t_FormatInteger(score, ' ', 1, true)) + (score == 1 ? QStringLiteral(" Punkt")
                                                                         : QStringLiteral(" Punkte"));
}

QFont font(double points, bool bold = false, bool italic = false)
{
    QFont f(kFontFamily);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    // Any letter spacing keeps the shaper from joining letters into ligatures, so that the PDF's
    // text reads as typed ("Treffpunkt", "Hoffmann") when it is searched or copied.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
    return f;
}

// Lengths in millimetres, drawn in device pixels so that point sizes stay true. Without a painter
// it only measures.
class Sheet {
public:
    // Keeps a reference to the device and a bare pointer to the painter, so both must outlive the
    // sheet. With a null painter, text() and line() must not be called, as they use it unchecked;
    // the measuring methods need only the device.
    Sheet(QPagedPaintDevice& device, QPainter* painter)
        : m_device(device)
        , m_painter(painter)
        , m_pixelsPerMm(device.logicalDpiX() / 25.4)
    {
    }

    // At 300 dots per inch one millimetre is 300 / 25.4, about 11.8 pixels, so a 9 mm margin
    // becomes about 106.
    double mm(double millimetres) const { return millimetres * m_pixelsPerMm; }
    double width() const { return m_device.width(); }
    double height() const { return m_device.height(); }

    // The font made smaller, down to `minimum` points, until the text fits the width in one line.
    QFont fitted(QFont f, const QString& text, double width, double minimum) const
    {
        // Goes down in half-point steps and never below the minimum: 13 points with a minimum of 9
        // tries 12.5, 12 and so on. A text still too wide at the minimum is returned at that size
        // and then wraps when text() draws it. Measuring against the device keeps the result true
        // to its resolution.
        while (f.pointSizeF() > minimum && QFontMetricsF(f, &m_device).horizontalAdvance(text) > width)
            f.setPointSizeF(std::max(minimum, f.pointSizeF() - 0.5));
        return f;
    }

    // Draws wrapped text from the top left corner; returns the height it took.
    double text(double x, double y, double width, const QString& text, const QFont& f,
                const QColor& colour = Qt::black, int alignment = Qt::AlignLeft)
    {
        m_painter->setFont(f);
        m_painter->setPen(colour);
        QRectF used;
        // The rectangle is a full page high from y downwards, so it does not stop text at the end
        // of a card or page; callers that must keep a lower limit measure beforehand.
        m_painter->drawText(QRectF(x, y, width, height()), alignment | Qt::AlignTop | kWrap, text, &used);
        return used.height();
    }

    // Uses the same width, page height and wrapping as text(), so that a height measured for the
    // layout agrees with what is drawn later. It needs no painter.
    double textHeight(double width, const QString& text, const QFont& f) const
    {
        return QFontMetricsF(f, &m_device)
            .boundingRect(QRectF(0, 0, width, height()), Qt::AlignLeft | Qt::AlignTop | kWrap, text)
            .height();
    }

    void line(double x1, double y1, double x2, double y2, const QPen& pen)
    {
        m_painter->setPen(pen);
        m_painter->drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }

    QPagedPaintDevice& device() const { return m_device; }

private:
    QPagedPaintDevice& m_device;
    QPainter* m_painter;
    double m_pixelsPerMm;
};

// Short marks at the page edges and a cross in the middle, where the four cards meet, and faint
// dashed lines to cut along.
void drawCutMarks(Sheet& sheet)
{
    const double w = sheet.width();
    const double h = sheet.height();
    const double midX = w / 2;
    const double midY = h / 2;
    // The faint guides come first, so the solid marks at the edges and in the middle lie on top of
    // them.
    QPen guide(QColor(190, 190, 190), sheet.mm(0.2), Qt::DashLine);
    sheet.line(midX, 0, midX, h, guide);
    sheet.line(0, midY, w, midY, guide);
    const QPen mark(Qt::black, sheet.mm(0.25));
    const double length = sheet.mm(6);
    sheet.line(midX, 0, midX, length, mark);
    sheet.line(midX, h - length, midX, h, mark);
    sheet.line(0, midY, length, midY, mark);
    sheet.line(w - length, midY, w, midY, mark);
    const double cross = sheet.mm(4);
    sheet.line(midX - cross, midY, midX + cross, midY, mark);
    sheet.line(midX, midY - cross, midX, midY + cross, mark);
}

QString percent(double share)
{
    // Takes a share between 0 and 1 and rounds to whole percent, halves away from zero: 0.125
    // gives 12.5 and prints as "13 %".
    return QString::number(static_cast<int>(std::lround(share * 100))) + QStringLiteral(" %");
}

// Fills one card from the top down: y always holds the next free position, and each text adds its
// own height and a gap. The footer is placed from the bottom edge upwards, and the meeting point
// line is fitted between the two. `participant` indexes the evening's participants and must be in
// range.
void drawCard(Sheet& sheet, const QRectF& card, const CardSet& set, std::size_t participant)
{
    const MatchEvening& evening = *set.Evening;
    const double margin = sheet.mm(9);
    const double left = card.left() + margin;
    const double width = card.width() - 2 * margin;
    const double bottom = card.bottom() - margin;
    double y = card.top() + margin;

    const QString event = eventLine(set.Event);
    y += sheet.text(left, y, width, event, sheet.fitted(font(8.5), event, width, 6.5), kGrey) + sheet.mm(1.5);
    const QString heading = cardHeading(evening.Participants[participant].Name);
    y += sheet.text(left, y, width, heading, sheet.fitted(font(13, true), heading, width, 9)) + sheet.mm(5);

    // The order matters below: mutual partners have to come before one-sided ones.
    const std::vector<CardPartner> partners = evening.Words.partnersOf(participant);
    if (partners.empty()) {
        sheet.text(left, y, width,
                   QStringLiteral("Heute war leider niemand dabei, der zu Ihren Wünschen passt. "
                                  "Danke, dass Sie mitgemacht haben – vielleicht klappt es beim nächsten Mal!"),
                   font(11));
        // A card without partners ends here and carries neither the meeting point line nor the
        // footer about the grades.
        return;
    }

    // Whether a partner's wishes fit the guest too is said once: for all of them, or at the head of
    // each group when both kinds are there (the mutual ones come first).
    const bool anyMutual = partners.front().Mutual;
    // Looking at the last partner is enough because of the order, and the list is known not to be
    // empty here.
    const bool anyOneSided = !partners.back().Mutual;
    const QFont groupFont = font(8.5, false, true);
    const QString mutualGroup = QStringLiteral("Beruht auf Gegenseitigkeit:");
    const QString oneSidedGroup = QStringLiteral("Passt zu Ihren Wünschen, aber nicht ganz umgekehrt:");
    for (std::size_t k = 0; k < partners.size(); ++k) {
        const CardPartner& partner = partners[k];
        // A group heading appears at the first partner and where the kind changes. With two mutual
        // partners followed by a one-sided one, that is before the first and before the third.
        // With only one kind there is no heading, and the sentence after the loop says it instead.
        if (anyMutual && anyOneSided && (k == 0 || partner.Mutual != partners[k - 1].Mutual))
            y += sheet.text(left, y, width, partner.Mutual ? mutualGroup : oneSidedGroup, groupFont, kGrey)
                + sheet.mm(1);
        const QString name = QString::number(k + 1) + QStringLiteral(". ")
            + fromUtf8(evening.Ranked.Names[partner.Partner]);
        y += sheet.text(left, y, width, name, sheet.fitted(font(12, true), name, width, 8));
        const double indent = sheet.mm(5);
        y += sheet.text(left + indent, y, width - indent, QString::fromUtf8(gradeText(partner.Grade)),
                        font(10, true), kDark);
        y += sheet.text(left + indent, y, width - indent, fromUtf8(partner.Reasons), font(8.5), kGrey)
            + sheet.mm(3);
    }
    if (!(anyMutual && anyOneSided))
        y += sheet.text(left, y, width,
                        partners.size() == 1
                            ? (anyMutual ? QStringLiteral("Die Empfehlung beruht auf Gegenseitigkeit.")
                                         : QStringLiteral("Die Empfehlung passt zu Ihren Wünschen, aber nicht ganz "
                                                          "umgekehrt."))
                            : (anyMutual ? QStringLiteral("Alle Empfehlungen beruhen auf Gegenseitigkeit.")
                                         : QStringLiteral("Die Empfehlungen passen zu Ihren Wünschen, aber nicht "
                                                          "ganz umgekehrt.")),
                        groupFont, kGrey);

    const QFont small = font(7);
    const QString footer = QStringLiteral("„passt sehr gut“: unter den besten %1 aller Paare des Abends, "
                                          "„passt gut“: unter den besten %2.")
                               .arg(percent(kVeryGoodShare), percent(kGoodShare));
    // The height is measured first so that the footer's last line ends at the lower margin,
    // however many lines it wraps into.
    const double footerTop = bottom - sheet.textHeight(width, footer, small);
    sheet.text(left, footerTop, width, footer, small, kGrey);

    // A line to write the meeting point on, above the footer and never over the partners.
    const QFont meeting = font(10);
    // Normally the line stands 11 mm above the footer. When the partners reach further down than
    // that, it moves to 3 mm below the last text instead.
    const double meetingTop = std::max(y + sheet.mm(3), footerTop - sheet.mm(11));
    const QString label = QStringLiteral("Treffpunkt:");
    sheet.text(left, meetingTop, width, label, meeting);
    const QFontMetricsF metrics(meeting, &sheet.device());
    // Text is placed by its top edge, so the ascent is added to find the baseline. The writing
    // line then runs just under the label's letters, from 2 mm after the label to the right
    // margin.
    const double baseline = meetingTop + metrics.ascent();
    const double lineStart = left + metrics.horizontalAdvance(label) + sheet.mm(2);
    sheet.line(lineStart, baseline + sheet.mm(0.6), left + width, baseline + sheet.mm(0.6),
               QPen(kGrey, sheet.mm(0.25)));
}

// Puts the recommendations into one table cell, in the order recommendations() gives them. Only
// one-sided ones are marked, and an empty result gets its own wording so that the cell is never
// blank.
QString partnersText(const MatchEvening& evening, std::size_t participant)
{
    QStringList parts;
    for (const RankedPartner& partner : recommendations(evening.Ranked.Lists[participant]))
        parts << fromUtf8(evening.Ranked.Names[partner.Partner]) + QStringLiteral(" (") + scoreText(partner.Score)
                + (partner.Mutual ? QString() : QStringLiteral(", einseitig")) + QStringLiteral(")");
    return parts.isEmpty() ? QStringLiteral("– keine Empfehlung –") : parts.join(QStringLiteral("; "));
}

// One page of the overview: what it draws, laid out beforehand so that any page can be painted alone.
using PageDrawing = std::vector<std::function<void(Sheet&)>>;

// Every participant with their recommendations, then who has none; as many pages as it takes.
std::vector<PageDrawing> layOutOverview(const Sheet& measure, const CardSet& set)
{
    const MatchEvening& evening = *set.Evening;
    const Ranking& ranking = evening.Ranked;
    const double margin = measure.mm(18);
    const double left = margin;
    const double width = measure.width() - 2 * margin;
    const double bottom = measure.height() - margin;
    const double nameWidth = measure.mm(55);
    const double gap = measure.mm(4);
    const double partnersLeft = left + nameWidth + gap;
    const double partnersWidth = width - nameWidth - gap;
    const QFont body = font(9.5);
    const QFont bold = font(9.5, true);
    const QPen rule(kGrey, measure.mm(0.2));

    // Starts with one page, because put() and the footer write to the last page in the list.
    std::vector<PageDrawing> pages(1);
    double y = margin;
    // Draws later, measures now.
    auto put = [&](double x, double top, double w, const QString& text, const QFont& f,
                   const QColor& colour = Qt::black, int alignment = Qt::AlignLeft) {
        // Captures by value: the call runs only when the page is painted, after this function has
        // returned and its local texts and fonts are gone. The sheet passed in then is the one
        // with a painter, while the one used here only measures.
        pages.back().push_back([=](Sheet& sheet) { sheet.text(x, top, w, text, f, colour, alignment); });
        return measure.textHeight(w, text, f);
    };
    auto footer = [&] {
        // The page being filled is always the last, so the number of pages so far is its number.
        // The count covers the overview alone, not the card pages before it.
        put(left, bottom + measure.mm(6), width,
            QStringLiteral("Vertraulich – nur für die Veranstalter · Seite %1").arg(pages.size()), font(7.5), kGrey,
            Qt::AlignRight);
    };
    auto tableHead = [&] {
        // Both cells start at the same y, and the taller one decides where the rule goes.
        const double h = std::max(put(left, y, nameWidth, QStringLiteral("Teilnehmer"), bold),
                                  put(partnersLeft, y, partnersWidth, QStringLiteral("Beste Empfehlungen"), bold));
        y += h + measure.mm(1);
        const double ruleY = y;
        pages.back().push_back([=](Sheet& sheet) { sheet.line(left, ruleY, left + width, ruleY, rule); });
        y += measure.mm(1.5);
    };
    // The footer has to be put before the new page is added; afterwards it would land on the new
    // page with the wrong number.
    auto newPage = [&] {
        footer();
        pages.emplace_back();
        y = margin;
    };

    y += put(left, y, width, QStringLiteral("Übersicht für die Veranstalter"), font(16, true)) + measure.mm(1.5);
    y += put(left, y, width, eventLine(set.Event), font(10), kGrey) + measure.mm(3);
    y += put(left, y, width,
             QStringLiteral("Die Karten enthalten personenbezogene Daten. Bitte jede Karte gefaltet und nur "
                            "der Person übergeben, deren Name darauf steht. Diese Übersicht ist nur für die "
                            "Veranstalter bestimmt: bitte nicht aushängen und nach der Veranstaltung "
                            "vernichten."),
             body)
        + measure.mm(3);

    std::vector<std::size_t> without;
    for (std::size_t i = 0; i < ranking.Names.size(); ++i)
        if (ranking.Lists[i].empty())
            without.push_back(i);
    y += put(left, y, width,
             QStringLiteral("%1 Teilnehmer, davon %2 ohne Empfehlung. In Klammern die Punkte: je kleiner, "
                            "umso besser die Übereinstimmung.")
                 .arg(ranking.Names.size())
                 .arg(without.size()),
             body)
        + measure.mm(5);
    tableHead();

    for (std::size_t i = 0; i < ranking.Names.size(); ++i) {
        const QString name = fromUtf8(ranking.Names[i]);
        const QString partners = partnersText(evening, i);
        // Measured without put(), which would already place the row on the current page. The whole
        // row is known before the decision to break, so name and recommendations stay side by
        // side.
        const double rowHeight = std::max(measure.textHeight(nameWidth, name, body),
                                          measure.textHeight(partnersWidth, partners, body));
        if (y + rowHeight > bottom) {
            newPage();
            // Repeats the column titles on each further page; this also moves y below them before
            // the row is placed.
            tableHead();
        }
        put(left, y, nameWidth, name, body);
        put(partnersLeft, y, partnersWidth, partners, body);
        y += rowHeight + measure.mm(1.5);
    }

    QStringList names;
    for (const std::size_t i : without)
        names << fromUtf8(ranking.Names[i]);
    const QString heading = QStringLiteral("Ohne Empfehlung (%1)").arg(without.size());
    const QString list = names.isEmpty() ? QStringLiteral("Alle Teilnehmer haben mindestens eine Empfehlung.")
                                         : names.join(QStringLiteral(", "));
    y += measure.mm(4);
    // Keeps the heading together with the list when both fit on a fresh page, instead of leaving
    // the heading alone at the bottom.
    if (y + measure.textHeight(width, heading, bold) + measure.textHeight(width, list, body) > bottom)
        newPage();
    y += put(left, y, width, heading, bold) + measure.mm(1.5);
    // A very long list of names goes on over further pages, line by line.
    for (const QString& piece : names.isEmpty() ? QStringList { list } : names) {
        // Each name takes a line of its own, so the space is tested again for every one of them.
        if (y + measure.textHeight(width, piece, body) > bottom)
            newPage();
        y += put(left, y, width, piece, body);
    }
    // newPage() closes only the pages before it; the last page gets its footer here.
    footer();
    return pages;
}

int cardPageCount(const CardSet& set)
{
    // Rounds up: 9 cards give (9 + 3) / 4 = 3 pages, 4 cards give 1, and no cards give 0.
    return static_cast<int>((set.Cards.size() + kCardsPerPage - 1) / kCardsPerPage);
}

void paintCardPage(Sheet& sheet, const CardSet& set, int page)
{
    drawCutMarks(sheet);
    const double cardWidth = sheet.width() / 2;
    const double cardHeight = sheet.height() / 2;
    // `page` counts from 0 here. With 5 cards, page 1 starts at card 4 and the loop stops after
    // that one, leaving three quarters empty.
    const std::size_t first = static_cast<std::size_t>(page) * kCardsPerPage;
    for (std::size_t place = 0; place < kCardsPerPage && first + place < set.Cards.size(); ++place) {
        // Places 0 to 3 run top left, top right, bottom left, bottom right.
        const QRectF card(static_cast<double>(place % 2) * cardWidth, static_cast<double>(place / 2) * cardHeight,
                          cardWidth, cardHeight);
        drawCard(sheet, card, set, set.Cards[first + place]);
    }
}

} // namespace

// A date that is empty or not in ISO form becomes an invalid QDate, which eventLine() leaves out.
CardEvent cardEvent(const EventDetails& details)
{
    return { QString::fromStdString(details.Name), QDate::fromString(QString::fromStdString(details.Date), Qt::ISODate) };
}

// The way back from cardEvent(): an invalid date is stored as an empty string.
EventDetails eventDetails(const CardEvent& event)
{
    return { eventNameLine(event.Name.toStdString()),
             event.Date.isValid() ? event.Date.toString(Qt::ISODate).toStdString() : std::string {} };
}

QString eventLine(const CardEvent& event)
{
    QStringList parts;
    parts << (event.Name.trimmed().isEmpty() ? QStringLiteral("Das Kennenlernen") : event.Name.trimmed());
    // The weekday and month are German whatever the system's language is. Without a valid date the
    // name stands alone, with no separator.
    if (event.Date.isValid())
        parts << QLocale(QLocale::German, QLocale::Germany).toString(event.Date, QStringLiteral("dddd, d. MMMM yyyy"));
    return parts.join(QStringLiteral(" · "));
}

QString cardHeading(const std::string& name)
{
    return QStringLiteral("Ihre Empfehlungen für ") + fromUtf8(name);
}

CardSet CardSet::all(const MatchEvening& evening, const CardEvent& event, bool overview)
{
    // Stores only the address of the evening, which must therefore outlive the set.
    CardSet set { &evening, event, {}, overview };
    for (std::size_t i = 0; i < evening.Participants.size(); ++i)
        set.Cards.push_back(i);
    return set;
}

int matchCardPageCount(QPagedPaintDevice& device, const CardSet& set)
{
    const Sheet measure(device, nullptr);
    // Lays out the whole overview just to count its pages. The answer holds for this device's page
    // size and resolution, so it should be asked with the settings used for painting.
    return cardPageCount(set) + (set.Overview ? static_cast<int>(layOutOverview(measure, set).size()) : 0);
}

bool paintMatchCards(QPagedPaintDevice& device, const CardSet& set, const PageChoice& choice)
{
    const std::vector<PageDrawing> overview =
        set.Overview ? layOutOverview(Sheet(device, nullptr), set) : std::vector<PageDrawing> {};
    const int cardPages = cardPageCount(set);
    const int total = cardPages + static_cast<int>(overview.size());
    std::vector<int> pages;
    // Pages are numbered from 1 across the cards and then the overview, and the choice is asked
    // with these numbers. Without a filter every page is taken.
    for (int page = 1; page <= total; ++page)
        if (!choice.Wanted || choice.Wanted(page))
            pages.push_back(page);
    // Returns before a painter is opened, so nothing has been drawn on the device.
    if (pages.empty())
        return false;
    // Copies collated: the whole choice again; otherwise each page again in a row.
    const int copies = std::max(1, choice.Copies);
    // Pages 1 and 2 in two copies give 1, 2, 1, 2 when collated and 1, 1, 2, 2 otherwise. A copy
    // count below 1 is treated as 1.
    std::vector<int> order;
    for (int outer = 0; outer < (choice.Collate ? copies : 1); ++outer)
        for (const int page : pages)
            for (int inner = 0; inner < (choice.Collate ? 1 : copies); ++inner)
                order.push_back(page);

    QPainter painter(&device);
    if (!painter.isActive())
        return false;
    Sheet sheet(device, &painter);
    for (std::size_t k = 0; k < order.size(); ++k) {
        // The device already stands on its first page when painting begins; a call before it would
        // put out a blank sheet.
        if (k > 0)
            device.newPage();
        // Back to counting from 0. With 5 cards there are two card pages, so page 3 has index 2
        // and is the overview's first.
        const int index = order[k] - 1;
        if (index < cardPages)
            paintCardPage(sheet, set, index);
        else
            for (const auto& draw : overview[static_cast<std::size_t>(index - cardPages)])
                draw(sheet);
    }
    return painter.end();
}

QByteArray matchCardsPdf(const CardSet& set)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer before the buffer is read, so that the returned
        // bytes are the finished document.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Without page margins the painted area is the whole sheet, so its middle, where the cut
        // marks cross, is the middle of the paper. The white borders come from the card and
        // overview layouts.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        // A set with both cards and overview gets the title of the cards.
        writer.setTitle(set.Cards.empty() ? QStringLiteral("Das Kennenlernen – Übersicht für die Veranstalter")
                                          : QStringLiteral("Das Kennenlernen – Empfehlungskarten"));
        writer.setCreator(QStringLiteral("Das Kennenlernen"));
        paintMatchCards(writer, set);
    }
    return buffer.data();
}
