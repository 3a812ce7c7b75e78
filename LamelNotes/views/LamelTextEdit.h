#pragma once

#include <QPlainTextEdit>

// A lamel's text editor: plain text in the system's monospaced font, with extra spacing
// between lines. A keystroke costs the same in a short note and in a long one: only the
// changed paragraph is laid out again, and only what is shown is painted. Tab types a tab;
// Shift+Tab moves the focus back, as it would from any other field.
class LamelTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit LamelTextEdit(qreal extraLineSpacing, QWidget *parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
};
