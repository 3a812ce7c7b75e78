#pragma once

#include <QPlainTextEdit>

// A lamel's text editor: plain text in the system's monospaced font, with extra spacing
// between lines. A keystroke costs the same in a short note and in a long one: only the
// changed paragraph is laid out again, and only what is shown is painted. Tab types a tab;
// Shift+Tab moves the focus back, as it would from any other field. The vertical wheel
// scrolls the text when there is more than fits, also at its end; any other wheel (Shift held,
// sideways, or over a text that fits) goes on to the widgets around, the row of lamels.
class LamelTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit LamelTextEdit(qreal extraLineSpacing, QWidget *parent = nullptr);

    // The font a lamel is written in: fixedFont when its glyphs are all of one width, else a
    // monospaced font of the same size.
    static QFont monospacedFont(const QFont &fixedFont);

protected:
    bool focusNextPrevChild(bool next) override;
    void wheelEvent(QWheelEvent *event) override;
};
