/*
 * Answers assistive technology's questions about a graphic view from what the view's
 * accessibleScreen() holds at that moment: text, caret, cell size and grid size. Nothing is cached
 * here, so answers follow the view. Offsets count QChars of that text, whose rows are parted by
 * newlines; characterRect and offsetAtPoint translate between offsets and global screen points
 * through the view's own image mapping.
 */
#include "platform/qt/screen_accessible.h"

#include "platform/qt/graphic_view.h"

#include <QAccessible>
#include <QGuiApplication>

#include <algorithm>

namespace platform::qt {

namespace {

QAccessibleInterface* screenAccessibleFactory(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<GraphicView*>(object))
        return new ScreenAccessible(view);
    // Null leaves the object to Qt's other factories, so other widgets keep their usual interface.
    return nullptr;
}

} // namespace

void installScreenAccessibility()
{
    // The static's initializer runs once however often this is called.
    static const bool installed = [] {
        QAccessible::installFactory(screenAccessibleFactory);
        return true;
    }();
    (void)installed;
}

std::optional<ScreenChange> screenChange(const QString& before, const QString& after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    if (prefix == before.size() && prefix == after.size())
        return std::nullopt;
    // The suffix may use only what the prefix left of the shorter text, else the two would overlap
    // and the lengths below go negative. "aa" to "aaa" has prefix 2 and suffix 0, which gives "a"
    // inserted at 2; "abc" to "axc" gives "b" replaced by "x" at 1.
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return ScreenChange { int(prefix), before.mid(prefix, before.size() - prefix - suffix),
                          after.mid(prefix, after.size() - prefix - suffix) };
}

ScreenAccessible::ScreenAccessible(GraphicView* view)
    : QAccessibleWidget(view, QAccessible::Terminal)
{
}

GraphicView* ScreenAccessible::view() const
{
    // The cast holds because the constructor takes nothing but a GraphicView.
    return static_cast<GraphicView*>(widget());
}

void* ScreenAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The result travels as void*, so the cast to the second base must happen here, where the
    // compiler can still adjust the pointer.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString ScreenAccessible::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Name: {
        // The window's title; the program's name where the window shows none.
        const QString title = view()->window()->windowTitle();
        return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
    }
    case QAccessible::Value:
        return view()->accessibleScreen().text;
    default:
        return QAccessibleWidget::text(type);
    }
}

QAccessible::State ScreenAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.selectableText = false;
    return state;
}

void ScreenAccessible::selection(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

int ScreenAccessible::cursorPosition() const
{
    return view()->accessibleScreen().caret;
}

QString ScreenAccessible::text(int startOffset, int endOffset) const
{
    const QString& all = view()->accessibleScreen().text;
    // A negative or too large end means the end of the text. The start is clamped after it, so a
    // start past the end yields an empty string: with 10 characters, (4, -1) gives the last 6 and
    // (12, 20) none.
    if (endOffset < 0 || endOffset > all.size())
        endOffset = int(all.size());
    startOffset = std::clamp(startOffset, 0, endOffset);
    return all.mid(startOffset, endOffset - startOffset);
}

int ScreenAccessible::characterCount() const
{
    return int(view()->accessibleScreen().text.size());
}

QRect ScreenAccessible::characterRect(int offset) const
{
    const GraphicView::AccessibleScreen& screen = view()->accessibleScreen();
    // An offset equal to the text's size is valid: the caret may stand behind the last character.
    if (offset < 0 || offset > screen.text.size() || screen.cellWidth <= 0 || screen.cellHeight <= 0)
        return {};
    // Lines are the grid's rows and each character one cell.
    const int row = int(screen.text.left(offset).count(QLatin1Char('\n')));
    // Offset 0 is handled apart because lastIndexOf takes -1 as "from the last character". In
    // "ab\ncd", offset 4 has one newline before it, at 2, so row 1, line start 3, column 1.
    const int lineStart = offset > 0 ? int(screen.text.lastIndexOf(QLatin1Char('\n'), offset - 1)) + 1 : 0;
    const int column = offset - lineStart;
    const QRect cell(column * screen.cellWidth, row * screen.cellHeight, screen.cellWidth, screen.cellHeight);
    const QRect local = view()->viewRectOfImageRect(cell);
    return QRect(view()->mapToGlobal(local.topLeft()), local.size());
}

int ScreenAccessible::offsetAtPoint(const QPoint& point) const
{
    const GraphicView::AccessibleScreen& screen = view()->accessibleScreen();
    if (screen.cellWidth <= 0 || screen.cellHeight <= 0)
        return -1;
    const QPoint pixel = view()->imagePointOfViewPoint(view()->mapFromGlobal(point));
    // Negative pixels are caught before dividing, since integer division rounds towards zero and
    // would put -3 into cell 0.
    const int column = pixel.x() >= 0 ? pixel.x() / screen.cellWidth : -1;
    const int row = pixel.y() >= 0 ? pixel.y() / screen.cellHeight : -1;
    if (column < 0 || row < 0 || column >= screen.columns || row >= screen.rows)
        return -1;
    int lineStart = 0;
    for (int line = 0; line < row; ++line) {
        const qsizetype end = screen.text.indexOf(QLatin1Char('\n'), lineStart);
        if (end < 0)
            return int(screen.text.size()); // below the last line that holds anything
        lineStart = int(end) + 1;
    }
    qsizetype lineEnd = screen.text.indexOf(QLatin1Char('\n'), lineStart);
    if (lineEnd < 0)
        lineEnd = screen.text.size();
    // A column past the line's end lands on its newline, or on the text's end in the last line: in
    // "ab\ncd", row 0 column 5 gives 2 and row 1 column 5 gives 5.
    return lineStart + std::min(column, int(lineEnd) - lineStart);
}

QString ScreenAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    // One run without attributes: colours say nothing that the text does not.
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

} // namespace platform::qt
