#include "views/ResizeHandle.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

ResizeHandle::ResizeHandle(std::function<double()> width, std::function<void(double)> setWidth,
                           QWidget *parent)
    : QWidget(parent), m_width(std::move(width)), m_setWidth(std::move(setWidth))
{
    setFixedWidth(stripWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setCursor(Qt::SizeHorCursor);
}

void ResizeHandle::paintEvent(QPaintEvent *)
{
    // All but invisible; the strip is there for the pointer, not the eye.
    QPainter painter(this);
    QColor gray(Qt::gray);
    gray.setAlphaF(0.01f);
    painter.fillRect(rect(), gray);
}

void ResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_pressGlobalX = event->globalPosition().x();
    m_widthBeforeDrag = m_width();
    m_shownWidthAtPress = std::max(minimumWidth, m_widthBeforeDrag);
    dragTo(m_pressGlobalX);
    event->accept();
}

void ResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    dragTo(event->globalPosition().x());
    event->accept();
}

void ResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    event->accept();
    emit dragEnded(m_widthBeforeDrag, m_width());
}

void ResizeHandle::dragTo(double globalX)
{
    // The trailing edge is the left one when the layout runs right to left.
    const double outward = isRightToLeft() ? m_pressGlobalX - globalX : globalX - m_pressGlobalX;
    m_setWidth(std::max(minimumWidth, m_shownWidthAtPress + outward));
}
