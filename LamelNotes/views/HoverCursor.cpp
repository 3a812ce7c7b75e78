#include "views/HoverCursor.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

void setCursorWhileHovering(bool hovering, Qt::CursorShape shape)
{
    if (hovering)
        QGuiApplication::setOverrideCursor(QCursor(shape));
    else
        QGuiApplication::restoreOverrideCursor();
}

HoverCursor::HoverCursor(QWidget *widget, Qt::CursorShape shape) : QObject(widget), m_shape(shape)
{
    widget->installEventFilter(this);
}

HoverCursor::~HoverCursor()
{
    setHovering(false);
}

bool HoverCursor::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        setHovering(true);
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        setHovering(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void HoverCursor::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    setCursorWhileHovering(hovering, m_shape);
}
