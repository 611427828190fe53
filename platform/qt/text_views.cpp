/*
 * Keeps the text widget and scroll view of each text window in a table and works on them by window
 * number. Lookups go through views(), and a number outside the table or a missing widget makes
 * reads return an empty value and writes do nothing. Scroll frames are converted by the window
 * geometry helpers, which need the main window.
 */
#include "platform/qt/text_views.h"

#include "platform/qt/window_geometry.h"

#include <QFontDatabase>
#include <QMainWindow>
#include <QPlainTextEdit>

namespace platform::qt {

namespace {

constexpr int firstWindow = 8;
constexpr int pasteboardWindow = 8;

} // namespace

const TextViews::Views* TextViews::views(int window) const
{
    const int index = window - firstWindow;
    // Checked while still signed: window 7 gives -1, which would become a huge index after the
    // cast.
    if (index < 0 || index >= static_cast<int>(m_views.size()))
        return nullptr;
    return &m_views[static_cast<std::size_t>(index)];
}

void TextViews::add(int window, QPlainTextEdit* textView, QWidget* scrollView)
{
    if (!views(window))
        return;
    // views() hands out a const entry, so the writable one is indexed again, within the range just
    // checked.
    Views& v = m_views[static_cast<std::size_t>(window - firstWindow)];
    v.text = textView;
    v.scroll = scrollView;
}

void TextViews::forget()
{
    // After this exists() is false for every window until add() is called again.
    m_views = {};
}

bool TextViews::exists(int window) const
{
    const Views* v = views(window);
    return v && v->text;
}

std::string TextViews::text(int window) const
{
    const Views* v = views(window);
    return v && v->text ? v->text->toPlainText().toStdString() : std::string {};
}

void TextViews::setText(int window, const std::string& text)
{
    if (const Views* v = views(window); v && v->text)
        v->text->setPlainText(QString::fromStdString(text));
}

void TextViews::preparePasteboard()
{
    const Views* v = views(pasteboardWindow);
    if (!v || !v->text)
        return;
    // Plain text without substitutions is all a QPlainTextEdit does; it needs only its font.
    // "Menlo" 12 where it exists, else the desktop's monospace face.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // font.family() is read before setFamilies replaces the list, so the system's fixed font stays
    // as the last choice.
    font.setFamilies({ QStringLiteral("Menlo"), QStringLiteral("DejaVu Sans Mono"), font.family() });
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSize(12);
    v->text->setFont(font);
    // Setting the text, even to nothing, also clears the undo history.
    v->text->setPlainText(QString());
    v->text->viewport()->update();
}

void TextViews::markForDisplay(int window)
{
    if (const Views* v = views(window); v && v->text)
        v->text->viewport()->update();
}

Rect TextViews::scrollFrame(int window, const QMainWindow* mainWindow) const
{
    const Views* v = views(window);
    if (!v || !mainWindow || !v->scroll)
        return Rect {};
    return contentFrame(*mainWindow, v->scroll->geometry());
}

void TextViews::setScrollFrame(int window, const QMainWindow* mainWindow, const Rect& frame)
{
    if (const Views* v = views(window); v && mainWindow && v->scroll)
        v->scroll->setGeometry(contentGeometry(*mainWindow, frame));
}

} // namespace platform::qt
