// A graphic view's text screen for assistive technology (AT-SPI on Linux): the role a terminal has,
// the screen's characters line by line as text, and the caret at the text cursor.
#pragma once

#include <QAccessibleTextInterface>
#include <QAccessibleWidget>
#include <QString>

#include <optional>

namespace platform::qt {

class GraphicView;

class ScreenAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ScreenAccessible(GraphicView* view);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;

    // The screen only shows; no selection of its own, and the caret follows the program's cursor.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override;
    void setCursorPosition(int) override { }
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    GraphicView* view() const;
};

// Makes every graphic view answer with a ScreenAccessible. Idempotent; UI thread.
void installScreenAccessibility();

// What changed between two showings of a screen's text: the stretch between their common beginning
// and common end, as a text-changed event tells it. None when the texts are the same.
struct ScreenChange {
    int position { 0 };
    QString removed;
    QString inserted;
    friend bool operator==(const ScreenChange&, const ScreenChange&) = default;
};
std::optional<ScreenChange> screenChange(const QString& before, const QString& after);

} // namespace platform::qt
