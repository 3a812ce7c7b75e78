#include "views/ErrorBanner.h"

#include "views/ColorContrast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace {

// Tints the window colour toward it: a light palette gets a pale red banner, a dark one a deep
// red, and the palette's own text stands out on either.
constexpr QRgb alertRed = qRgb(0xda, 0x44, 0x53);

} // namespace

ErrorBanner::ErrorBanner(QWidget *parent) : QWidget(parent), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("errorBanner"));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *closeButton = new QToolButton(this);
    closeButton->setAutoRaise(true);
    closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    closeButton->setAccessibleName(tr("Dismiss"));
    closeButton->setToolTip(tr("Dismiss"));
    connect(closeButton, &QToolButton::clicked, this, &ErrorBanner::dismiss);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 6, 6);
    layout->addWidget(m_label, 1);
    layout->addWidget(closeButton, 0, Qt::AlignTop);
    hide();
}

void ErrorBanner::showMessage(const QString &message)
{
    disconnect(m_resolution);
    m_label->setText(message);
    show();
}

void ErrorBanner::dismiss()
{
    disconnect(m_resolution);
    hide();
}

QString ErrorBanner::message() const
{
    return m_label->text();
}

QColor ErrorBanner::backgroundColor() const
{
    return mixed(palette().color(QPalette::Window), QColor(alertRed), 0.2);
}

void ErrorBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
    painter.fillRect(QRect(0, height() - 1, width(), 1),
                     mixed(palette().color(QPalette::Window), QColor(alertRed), 0.5));
}
