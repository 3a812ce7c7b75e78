#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

// One round 20-point swatch of the tool row. Takes the focus from Tab only, never from a
// click, so a click leaves the lamel's editor focused (and the tool row shown). Space, Return
// and Enter pick it; while it has the focus a ring in the highlight colour goes round it.
class ColorSwatch : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int diameter = 20;

    // name: the colour's plain name, said by screen readers and shown as the tooltip.
    ColorSwatch(const QColor &color, const QString &name, QWidget *parent = nullptr);

    QSize sizeHint() const override;

signals:
    void picked(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor m_color;
};
