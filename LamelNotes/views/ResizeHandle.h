#pragma once

#include <QWidget>

#include <functional>

// The thin strip on a lamel column's trailing edge. Dragging it sets the lamel's width
// through the binding: the trailing edge follows the pointer, never narrower than
// minimumWidth. Nothing is stored here; the column stores the width when the drag ends.
class ResizeHandle : public QWidget
{
    Q_OBJECT

public:
    static constexpr int stripWidth = 4;
    static constexpr double minimumWidth = 250.0;

    // width reads the lamel's width as the list holds it now; setWidth writes it there.
    ResizeHandle(std::function<double()> width, std::function<void(double)> setWidth,
                 QWidget *parent = nullptr);

    bool isDragging() const { return m_dragging; }

signals:
    // The button went up; widthBeforeDrag is the width the lamel had before the press.
    void dragEnded(double widthBeforeDrag, double widthAfterDrag);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void dragTo(double globalX);

    std::function<double()> m_width;
    std::function<void(double)> m_setWidth;
    bool m_dragging = false;
    // Qt reports positions that do not move with the handle, so the drag keeps the edge at
    // its distance from the pointer at the press.
    double m_pressGlobalX = 0;
    double m_shownWidthAtPress = 0;
    double m_widthBeforeDrag = 0;
};
