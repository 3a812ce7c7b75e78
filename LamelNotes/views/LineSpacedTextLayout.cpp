/*
 * Moves each line of a block to sit below the one before at its font height, rounded up, plus the
 * extra spacing, after the plain-text layout has placed the lines.
 */
#include "views/LineSpacedTextLayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

LineSpacedTextLayout::LineSpacedTextLayout(QTextDocument *document, qreal extraLineSpacing)
    : QPlainTextDocumentLayout(document), m_extraLineSpacing(extraLineSpacing)
{
}

QRectF LineSpacedTextLayout::blockBoundingRect(const QTextBlock &block) const
{
    // Lays the block out when it has no lines yet; empty for a hidden block.
    QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    if (rect.isNull())
        return rect;
    QTextLayout *layout = block.layout();
    qreal top = 0;
    for (int index = 0; index < layout->lineCount(); ++index) {
        QTextLine line = layout->lineAt(index);
        // Lines already in place are not moved again, so asking twice changes nothing.
        if (line.y() != top)
            line.setPosition(QPointF(line.x(), top));
        // For example, ascent 11.2 plus descent 3.1 rounds up to 15; with 4 of spacing, two lines
        // give a height of 38.
        top += std::ceil(line.ascent() + line.descent() + line.leading()) + m_extraLineSpacing;
    }
    const bool lastBlock = !block.next().isValid();
    // The document margin below the text is added only for the last block.
    rect.setHeight(top + (lastBlock ? document()->documentMargin() : 0));
    return rect;
}
