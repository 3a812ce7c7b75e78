#include "views/LamelTextEdit.h"

#include "views/LineSpacedTextLayout.h"

#include <QFontDatabase>
#include <QTextDocument>

LamelTextEdit::LamelTextEdit(qreal extraLineSpacing, QWidget *parent) : QPlainTextEdit(parent)
{
    auto *document = new QTextDocument(this);
    document->setDocumentLayout(new LineSpacedTextLayout(document, extraLineSpacing));
    setDocument(document);
    // As for the document the editor makes itself: fonts are measured for the screen.
    document->documentLayout()->setPaintDevice(viewport());
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

bool LamelTextEdit::focusNextPrevChild(bool next)
{
    if (next)
        return QPlainTextEdit::focusNextPrevChild(next);
    return QWidget::focusNextPrevChild(next);
}
