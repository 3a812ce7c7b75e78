#include "views/ErrorBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

ErrorBanner::ErrorBanner(QWidget *parent) : QWidget(parent), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("errorBanner"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#errorBanner { background: #fdecea; border-bottom: 1px solid #f5c2c0; }"
                       "#errorBanner QLabel { color: #611a15; }"));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *closeButton = new QToolButton(this);
    closeButton->setAutoRaise(true);
    closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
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
