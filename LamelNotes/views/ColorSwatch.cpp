#include "views/ColorSwatch.h"

#include <QKeyEvent>
#include <QPainter>

ColorSwatch::ColorSwatch(const QColor &color, const QString &name, QWidget *parent)
    : QAbstractButton(parent), m_color(color)
{
    setAccessibleName(name);
    setToolTip(name);
    setFixedSize(diameter, diameter);
    setFocusPolicy(Qt::TabFocus);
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
    if (hasFocus()) {
        // Inside the swatch's 20 points, over the edge of the colour.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(1, 1, diameter - 2.0, diameter - 2.0));
    }
}

void ColorSwatch::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
