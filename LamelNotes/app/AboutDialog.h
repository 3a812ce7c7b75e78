#pragma once

#include <QDialog>

class QLabel;

// "About Lamels": the program's icon, name, version and what it is, in a box that takes the
// size its text needs.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int iconSize = 64;

    explicit AboutDialog(QWidget *parent = nullptr);

    QLabel *iconLabel() const { return m_iconLabel; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *versionLabel() const { return m_versionLabel; }
    QLabel *descriptionLabel() const { return m_descriptionLabel; }

private:
    QLabel *m_iconLabel;
    QLabel *m_nameLabel;
    QLabel *m_versionLabel;
    QLabel *m_descriptionLabel;
};
