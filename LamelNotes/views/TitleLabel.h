#pragma once

#include <QLabel>

// A one-line plain-text label that asks for its whole text's width but, when the window has
// less room than that, gives way and ends its text with an ellipsis, so that a long title
// never widens the window or pushes its neighbours out of it.
class TitleLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TitleLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
