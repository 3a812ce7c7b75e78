#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

// What the delete popover asks: "Delete this lamel?" and a red "Delete" button that runs
// onConfirm. There is no cancel button: dismissing the popover is how not to delete.
class DeleteConfirmationView : public QWidget
{
    Q_OBJECT

public:
    explicit DeleteConfirmationView(std::function<void()> onConfirm, QWidget *parent = nullptr);

    QPushButton *deleteButton() const { return m_deleteButton; }

private:
    std::function<void()> m_onConfirm;
    QPushButton *m_deleteButton;
};
