#include "app/AboutDialog.h"

#include "app/LamelsApp.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent), m_iconLabel(new QLabel(this)),
      m_nameLabel(new QLabel(QCoreApplication::applicationName(), this)),
      m_versionLabel(new QLabel(tr("Version %1").arg(LamelsApp::version()), this)),
      m_descriptionLabel(new QLabel(LamelsApp::description(), this))
{
    setWindowTitle(tr("About %1").arg(QCoreApplication::applicationName()));

    m_iconLabel->setPixmap(
        QApplication::windowIcon().pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    m_iconLabel->setAlignment(Qt::AlignTop);

    QFont nameFont = m_nameLabel->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.5);
    m_nameLabel->setFont(nameFont);
    // Version numbers are copied into bug reports.
    m_versionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *text = new QVBoxLayout;
    text->addWidget(m_nameLabel);
    text->addWidget(m_versionLabel);
    text->addSpacing(m_versionLabel->fontMetrics().height() / 2);
    text->addWidget(m_descriptionLabel);
    text->addStretch();

    auto *content = new QHBoxLayout;
    content->setSpacing(16);
    content->addWidget(m_iconLabel);
    content->addLayout(text);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(content);
    layout->addWidget(buttons);
    // As large as its text needs and no larger; nothing in it wraps.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
