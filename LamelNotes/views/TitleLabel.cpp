#include "views/TitleLabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

TitleLabel::TitleLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Never wider than the whole text; narrower only when nothing else can give way.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize TitleLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    return QSize(std::min(whole.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) +
                                             margins.left() + margins.right()),
                 whole.height());
}

void TitleLabel::paintEvent(QPaintEvent *event)
{
    const QRect room = contentsRect();
    if (fontMetrics().horizontalAdvance(text()) <= room.width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shown, foregroundRole());
}
