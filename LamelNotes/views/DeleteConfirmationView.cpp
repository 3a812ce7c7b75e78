#include "views/DeleteConfirmationView.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DeleteConfirmationView::DeleteConfirmationView(std::function<void()> onConfirm, QWidget *parent)
    : QWidget(parent), m_onConfirm(std::move(onConfirm)),
      m_deleteButton(new QPushButton(tr("Delete"), this))
{
    auto *question = new QLabel(tr("Delete this lamel?"), this);
    QFont headline = question->font();
    headline.setWeight(QFont::DemiBold);
    question->setFont(headline);
    question->setAlignment(Qt::AlignHCenter);

    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_deleteButton->setStyleSheet(QStringLiteral(
        "#deleteButton { background: #e5382d; color: white; border: none; border-radius: 5px;"
        " padding: 4px 14px; }"
        "#deleteButton:hover { background: #d12c22; }"
        "#deleteButton:pressed { background: #b5241b; }"
        "#deleteButton:focus { border: 2px solid palette(highlight); padding: 2px 12px; }"));
    // Return acts on the button once Tab has brought the focus to it; the popover opens with
    // the focus on nothing that deletes.
    m_deleteButton->setAutoDefault(true);
    connect(m_deleteButton, &QPushButton::clicked, this, [this] {
        if (m_onConfirm)
            m_onConfirm();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(question, 0, Qt::AlignHCenter);
    layout->addWidget(m_deleteButton, 0, Qt::AlignHCenter);
}
