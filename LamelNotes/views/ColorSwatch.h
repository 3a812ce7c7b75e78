#pragma once

#include <QAbstractButton>
#include <QColor>

// One round 20-point swatch of the tool row. Takes no keyboard focus, so the lamel's editor
// keeps it (and the tool row stays) while the swatch is used.
class ColorSwatch : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int diameter = 20;

    explicit ColorSwatch(const QColor &color, QWidget *parent = nullptr);

    QSize sizeHint() const override;

signals:
    void picked(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
