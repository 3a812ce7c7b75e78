#include "views/ToolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

QIcon drawnIcon(const std::function<void(QPainter &)> &draw)
{
    QIcon icon;
    for (int size : {16, 22, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 16.0, size / 16.0);
        QPen pen(QColor(0x4a, 0x4a, 0x4a), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        draw(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon themeIconOr(const QString &name, const std::function<void(QPainter &)> &draw)
{
    QIcon icon = QIcon::fromTheme(name);
    return icon.isNull() ? drawnIcon(draw) : icon;
}

} // namespace

QIcon plusIcon()
{
    return themeIconOr(QStringLiteral("list-add"), [](QPainter &painter) {
        painter.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
        painter.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
    });
}

QIcon trashIcon()
{
    return themeIconOr(QStringLiteral("user-trash"), [](QPainter &painter) {
        painter.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
        painter.drawLine(QPointF(6, 4), QPointF(6.5, 2));
        painter.drawLine(QPointF(6.5, 2), QPointF(9.5, 2));
        painter.drawLine(QPointF(9.5, 2), QPointF(10, 4));
        QPainterPath can;
        can.moveTo(3.8, 4);
        can.lineTo(4.6, 14);
        can.lineTo(11.4, 14);
        can.lineTo(12.2, 4);
        painter.drawPath(can);
        painter.drawLine(QPointF(6.6, 6.5), QPointF(6.8, 11.5));
        painter.drawLine(QPointF(9.4, 6.5), QPointF(9.2, 11.5));
    });
}
