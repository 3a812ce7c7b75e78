#include "views/LamelTextEdit.h"

#include "views/LineSpacedTextLayout.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QScrollBar>
#include <QTextDocument>
#include <QWheelEvent>

#include <cstdlib>

LamelTextEdit::LamelTextEdit(qreal extraLineSpacing, QWidget *parent) : QPlainTextEdit(parent)
{
    auto *document = new QTextDocument(this);
    document->setDocumentLayout(new LineSpacedTextLayout(document, extraLineSpacing));
    setDocument(document);
    // As for the document the editor makes itself: fonts are measured for the screen.
    document->documentLayout()->setPaintDevice(viewport());
    setFont(monospacedFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)));
}

QFont LamelTextEdit::monospacedFont(const QFont &fixedFont)
{
    if (QFontInfo(fixedFont).fixedPitch())
        return fixedFont;
    // A desktop theme can name a proportional font as its fixed one; a lamel stays monospaced.
    QFont font = fixedFont;
    font.setFamilies({QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

bool LamelTextEdit::focusNextPrevChild(bool next)
{
    if (next)
        return QPlainTextEdit::focusNextPrevChild(next);
    return QWidget::focusNextPrevChild(next);
}

void LamelTextEdit::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const bool vertical = std::abs(delta.y()) >= std::abs(delta.x());
    if (event->modifiers() & Qt::ShiftModifier || !vertical ||
        verticalScrollBar()->maximum() == verticalScrollBar()->minimum()) {
        event->ignore();
        return;
    }
    QPlainTextEdit::wheelEvent(event);
    // Kept at the end of the text too: the row must not start moving under the pointer.
    event->accept();
}
