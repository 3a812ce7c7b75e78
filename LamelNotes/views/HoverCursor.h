#pragma once

#include <QObject>

class QWidget;

// Enter pushes the cursor onto the application's override-cursor stack; leave pops the top.
void setCursorWhileHovering(bool hovering, Qt::CursorShape shape);

// Drives setCursorWhileHovering from a widget's enter and leave events. It pops only what
// it pushed, and also when the widget is hidden or destroyed while hovered, so no cursor is
// left behind on the stack.
class HoverCursor : public QObject
{
    Q_OBJECT

public:
    HoverCursor(QWidget *widget, Qt::CursorShape shape);
    ~HoverCursor() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovering(bool hovering);

    Qt::CursorShape m_shape;
    bool m_hovering = false;
};
