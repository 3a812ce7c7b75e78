#include "views/ColorSwatch.h"

#include <QPainter>

ColorSwatch::ColorSwatch(const QColor &color, QWidget *parent)
    : QAbstractButton(parent), m_color(color)
{
    setFixedSize(diameter, diameter);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { emit picked(m_color); });
}

QSize ColorSwatch::sizeHint() const
{
    return QSize(diameter, diameter);
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0.5, 0.5, diameter - 1.0, diameter - 1.0);
    // A 1-point gray outline, half of it covered by the colour, leaves a thin gray ring.
    painter.setPen(QPen(QColor(Qt::gray), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
}
