#pragma once

#include <QPlainTextDocumentLayout>

// The plain-text layout with extra room below every line, as the rich-text layout leaves for
// a line height of type LineDistanceHeight: a line takes its font's height, rounded up, plus
// the extra spacing. It stays as lazy as the plain-text layout: only the blocks shown are laid
// out, and a keystroke lays out the one block it changed, however long the text.
class LineSpacedTextLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

public:
    // extraLineSpacing in points (device-independent pixels).
    LineSpacedTextLayout(QTextDocument *document, qreal extraLineSpacing);

    // The editor asks for a block's rectangle before it reads the places of the block's lines
    // (to paint, to find a position under the pointer, to scroll), so the lines are spaced
    // here, after the plain layout has put them one under the other.
    QRectF blockBoundingRect(const QTextBlock &block) const override;

private:
    qreal m_extraLineSpacing;
};
