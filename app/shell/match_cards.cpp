/*
 * Paints the recommendations onto a paged device: one card per participant, four to a page with
 * cut marks, followed by an overview table for the organisers. matchCardsPdf sets up a PDF writer
 * in memory and hands it to paintMatchCards, which accepts other paged devices too. Both kinds of
 * page draw through a Sheet, which converts millimetres to device pixels and reports the height
 * each text took. Layout runs from top to bottom: each block adds its height and a gap to y, and
 * whatever must stay together or sit at the bottom is measured before it is drawn.
 */
#include "app/shell/match_cards.h"

#include "toolbox/runtime/strings.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace {

const QString kFontFamily = QStringLiteral("DejaVu Sans");
const QColor kGrey(110, 110, 110);
// Lines break between words; names from the entry are short enough for every column.
constexpr int kWrap = Qt::TextWordWrap;

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// Only a score of exactly 1 takes the singular; 0 takes the plural like the rest.
QString scoreText(std::int64_t score)
{
    return fromUtf8(t_FormatInteger(score, ' ', 1, true)) + (score == 1 ? QStringLiteral(" Punkt")
                                                                         : QStringLiteral(" Punkte"));
}

// Sizes are set as floating-point values because the layout uses half points such as 7.5 and 9.5.
QFont font(double points, bool bold = false)
{
    QFont f(kFontFamily);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Lengths in millimetres, drawn in device pixels so that point sizes stay true.
class Sheet {
public:
    // At 300 dots per inch this gives 300 / 25.4, about 11.8 pixels per millimetre, so a margin of
    // 10 mm is about 118 pixels. The horizontal resolution serves both directions. The sheet keeps
    // references only, so device and painter must outlive it.
    Sheet(QPagedPaintDevice& device, QPainter& painter)
        : m_device(device)
        , m_painter(painter)
        , m_pixelsPerMm(device.logicalDpiX() / 25.4)
    {
    }

    double mm(double millimetres) const { return millimetres * m_pixelsPerMm; }
    // Width and height are already device pixels and must not go through mm().
    double width() const { return m_device.width(); }
    double height() const { return m_device.height(); }

    // The font made smaller, down to `minimum` points, until the text fits the width in one line.
    QFont fitted(QFont f, const QString& text, double width, double minimum) const
    {
        // The size drops in steps of half a point and stops exactly at the minimum: from 13 down
        // to 9 takes at most eight steps. A text still too wide there is wrapped by text(). The
        // metrics are made for the device, so the advance is in the same pixels as the width.
        while (f.pointSizeF() > minimum && QFontMetricsF(f, &m_device).horizontalAdvance(text) > width)
            f.setPointSizeF(std::max(minimum, f.pointSizeF() - 0.5));
        return f;
    }

    // Draws wrapped text from the top left corner; returns the height it took.
    double text(double x, double y, double width, const QString& text, const QFont& f,
                const QColor& colour = Qt::black, int alignment = Qt::AlignLeft)
    {
        m_painter.setFont(f);
        m_painter.setPen(colour);
        QRectF used;
        // The rectangle is a full page high whatever y is, so it doesn't limit the text to the
        // space left on the page; callers that can run out of room measure first. The painter
        // reports the area really covered in `used`.
        m_painter.drawText(QRectF(x, y, width, height()), alignment | Qt::AlignTop | kWrap, text, &used);
        return used.height();
    }

    // Measures without painting. Font, width and wrapping must match the later text() call, or the
    // page breaks and the card footer are worked out from a wrong height.
    double textHeight(double width, const QString& text, const QFont& f) const
    {
        return QFontMetricsF(f, &m_device)
            .boundingRect(QRectF(0, 0, width, height()), Qt::AlignLeft | Qt::AlignTop | kWrap, text)
            .height();
    }

    void line(double x1, double y1, double x2, double y2, const QPen& pen)
    {
        m_painter.setPen(pen);
        m_painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }

    QPainter& painter() { return m_painter; }
    QPagedPaintDevice& device() { return m_device; }

private:
    QPagedPaintDevice& m_device;
    QPainter& m_painter;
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
    // The pale guides come first so that the black marks lie on top of them.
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

// The card's rectangle is in device pixels. The text flows down from the top margin, while the
// footer is placed from the bottom edge upwards.
void drawCard(Sheet& sheet, const QRectF& card, const Ranking& ranking, std::size_t participant)
{
    const double margin = sheet.mm(10);
    const double left = card.left() + margin;
    const double width = card.width() - 2 * margin;
    double y = card.top() + margin;

    y += sheet.text(left, y, width, QStringLiteral("Das Kennenlernen"), font(8), kGrey) + sheet.mm(2);
    // The heading is kept in a variable because the same string has to be fitted and then drawn.
    const QString heading = cardHeading(ranking.Names[participant]);
    y += sheet.text(left, y, width, heading, sheet.fitted(font(13, true), heading, width, 9), Qt::black)
        + sheet.mm(5);

    const std::vector<RankedPartner> chosen = recommendations(ranking.Lists[participant]);
    // Remembers whether at least one partner is one-sided, since the footer explains that word
    // only on cards that use it.
    bool oneSided = false;
    if (chosen.empty()) {
        sheet.text(left, y, width,
                   QStringLiteral("Heute war leider niemand dabei, der zu Ihren Wünschen passt. "
                                  "Danke, dass Sie mitgemacht haben – vielleicht klappt es beim nächsten Mal!"),
                   font(11));
    }
    // k counts from 0, the printed rank from 1.
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const RankedPartner& partner = chosen[k];
        const QString name = QString::number(k + 1) + QStringLiteral(". ") + fromUtf8(ranking.Names[partner.Partner]);
        y += sheet.text(left, y, width, name, sheet.fitted(font(12, true), name, width, 8));
        const QString detail = scoreText(partner.Score)
            + (partner.Mutual ? QStringLiteral(" · gegenseitig") : QStringLiteral(" · einseitig"));
        y += sheet.text(left + sheet.mm(5), y, width - sheet.mm(5), detail, font(9.5), kGrey) + sheet.mm(3.5);
        oneSided = oneSided || !partner.Mutual;
    }

    QString footer = QStringLiteral("Je kleiner die Punktzahl, umso besser die Übereinstimmung.");
    if (oneSided)
        footer += QStringLiteral("\neinseitig: Sie passen zu Ihren Wünschen, aber nicht ganz zu den Wünschen "
                                 "dieser Person.");
    const QFont small = font(7.5);
    // The height is needed before drawing: the footer must end at the bottom margin, so its longer
    // form with the explanation starts higher up.
    const double footerHeight = sheet.textHeight(width, footer, small);
    sheet.text(left, card.bottom() - margin - footerHeight, width, footer, small, kGrey);
}

// Joins the recommendations into one cell, separated by semicolons. Only one-sided matches are
// marked; a mutual one shows just its points.
QString partnersText(const Ranking& ranking, std::size_t participant)
{
    QStringList parts;
    for (const RankedPartner& partner : recommendations(ranking.Lists[participant]))
        parts << fromUtf8(ranking.Names[partner.Partner]) + QStringLiteral(" (") + scoreText(partner.Score)
                + (partner.Mutual ? QString() : QStringLiteral(", einseitig")) + QStringLiteral(")");
    return parts.isEmpty() ? QStringLiteral("– keine Empfehlung –") : parts.join(QStringLiteral("; "));
}

// Every participant with their recommendations, then who has none; as many pages as it takes.
void drawOverview(Sheet& sheet, const Ranking& ranking)
{
    // On A4, 210 mm wide, the margins leave 174 mm: 55 for the names, 4 for the gap and 115 for
    // the partners.
    const double margin = sheet.mm(18);
    const double left = margin;
    const double width = sheet.width() - 2 * margin;
    const double bottom = sheet.height() - margin;
    const double nameWidth = sheet.mm(55);
    const double gap = sheet.mm(4);
    const double partnersLeft = left + nameWidth + gap;
    const double partnersWidth = width - nameWidth - gap;
    const QFont body = font(9.5);
    const QFont bold = font(9.5, true);
    const QPen rule(kGrey, sheet.mm(0.2));

    double y = margin;
    int page = 1;
    // The footer sits 6 mm below the text area, inside the bottom margin, so rows never reach it.
    // The lambda reads `page` by reference and prints the number current at the call.
    auto footer = [&] {
        sheet.text(left, bottom + sheet.mm(6), width,
                   QStringLiteral("Vertraulich – nur für die Veranstalter · Seite %1").arg(page), font(7.5), kGrey,
                   Qt::AlignRight);
    };
    auto tableHead = [&] {
        // Both headings are drawn while the maximum is worked out, and the taller one sets where
        // the rule goes.
        const double h = std::max(sheet.text(left, y, nameWidth, QStringLiteral("Teilnehmer"), bold),
                                  sheet.text(partnersLeft, y, partnersWidth, QStringLiteral("Beste Empfehlungen"),
                                             bold));
        y += h + sheet.mm(1);
        sheet.line(left, y, left + width, y, rule);
        y += sheet.mm(1.5);
    };
    // The footer must come before the page change and the increment, because it belongs to the
    // page being left.
    auto newPage = [&] {
        footer();
        sheet.device().newPage();
        ++page;
        y = margin;
    };

    y += sheet.text(left, y, width, QStringLiteral("Übersicht für die Veranstalter"), font(16, true)) + sheet.mm(3);
    y += sheet.text(left, y, width,
                    QStringLiteral("Die Karten enthalten personenbezogene Daten. Bitte jede Karte gefaltet und nur "
                                   "der Person übergeben, deren Name darauf steht. Diese Übersicht ist nur für die "
                                   "Veranstalter bestimmt: bitte nicht aushängen und nach der Veranstaltung "
                                   "vernichten."),
                    body)
        + sheet.mm(3);

    // Gathered before the introduction is drawn, which states the number; the same indices give
    // the closing list of names.
    std::vector<std::size_t> without;
    for (std::size_t i = 0; i < ranking.Names.size(); ++i)
        if (ranking.Lists[i].empty())
            without.push_back(i);
    y += sheet.text(left, y, width,
                    QStringLiteral("%1 Teilnehmer, davon %2 ohne Empfehlung. In Klammern die Punkte: je kleiner, "
                                   "umso besser die Übereinstimmung.")
                        .arg(ranking.Names.size())
                        .arg(without.size()),
                    body)
        + sheet.mm(5);
    tableHead();

    for (std::size_t i = 0; i < ranking.Names.size(); ++i) {
        const QString name = fromUtf8(ranking.Names[i]);
        const QString partners = partnersText(ranking, i);
        // The taller cell sets the row height. Measuring both first keeps a row together: if it
        // would pass the bottom, it moves as a whole to a new page, where the column headings are
        // repeated.
        const double rowHeight = std::max(sheet.textHeight(nameWidth, name, body),
                                          sheet.textHeight(partnersWidth, partners, body));
        if (y + rowHeight > bottom) {
            newPage();
            tableHead();
        }
        sheet.text(left, y, nameWidth, name, body);
        sheet.text(partnersLeft, y, partnersWidth, partners, body);
        y += rowHeight + sheet.mm(1.5);
    }

    QStringList names;
    for (const std::size_t i : without)
        names << fromUtf8(ranking.Names[i]);
    const QString heading = QStringLiteral("Ohne Empfehlung (%1)").arg(without.size());
    const QString list = names.isEmpty() ? QStringLiteral("Alle Teilnehmer haben mindestens eine Empfehlung.")
                                         : names.join(QStringLiteral(", "));
    y += sheet.mm(4);
    if (y + sheet.textHeight(width, heading, bold) + sheet.textHeight(width, list, body) > bottom)
        newPage();
    y += sheet.text(left, y, width, heading, bold) + sheet.mm(1.5);
    // A very long list of names goes on over further pages, line by line.
    for (const QString& piece : names.isEmpty() ? QStringList { list } : names) {
        // Each name is checked against the bottom separately, so the list can break between any
        // two names. The pages it continues on get no column headings.
        const double h = sheet.textHeight(width, piece, body);
        if (y + h > bottom)
            newPage();
        y += sheet.text(left, y, width, piece, body);
    }
    // newPage() only finishes pages that are followed by another, so the last one gets its footer
    // here.
    footer();
}

} // namespace

QString cardHeading(const std::string& name)
{
    return QStringLiteral("Ihre Empfehlungen für ") + fromUtf8(name);
}

// Returns false when painting can't begin on the device, otherwise what ending the painter
// reports.
bool paintMatchCards(QPagedPaintDevice& device, const Ranking& ranking)
{
    QPainter painter(&device);
    if (!painter.isActive())
        return false;
    Sheet sheet(device, painter);
    const double cardWidth = sheet.width() / 2;
    const double cardHeight = sheet.height() / 2;
    for (std::size_t i = 0; i < ranking.Names.size(); ++i) {
        // Places run left to right, then down. Participant index 5 has place 1: column 1, row 0,
        // so the top right card of the second page, which index 4 opened.
        const std::size_t place = i % 4;
        if (place == 0) {
            // The device starts with a page ready, so the first card must not ask for one.
            if (i > 0)
                device.newPage();
            drawCutMarks(sheet);
        }
        const QRectF card((place % 2) * cardWidth, (place / 2) * cardHeight, cardWidth, cardHeight);
        drawCard(sheet, card, ranking, i);
    }
    // The overview starts on a page of its own, so the cards can be handed out apart from it.
    // Without participants it takes the first page, and no blank one precedes it.
    if (!ranking.Names.empty())
        device.newPage();
    drawOverview(sheet, ranking);
    // The painter is ended by hand because its destructor could not pass on the result.
    return painter.end();
}

QByteArray matchCardsPdf(const Ranking& ranking)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer before the buffer is read, so the bytes are those of
        // a finished document.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Without margins the drawing area is the whole sheet, so the cut lines fall in the true
        // middle of the paper and each card measures 105 by 148.5 mm.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // The resolution must be set before painting starts, as the sheet takes its scale from the
        // device once, when it is made.
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Das Kennenlernen – Empfehlungskarten"));
        writer.setCreator(QStringLiteral("Das Kennenlernen"));
        paintMatchCards(writer, ranking);
    }
    return buffer.data();
}
