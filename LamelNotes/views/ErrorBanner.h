#pragma once

#include <QWidget>

class QLabel;

// A quiet strip that tells the user what failed, without a modal dialog. It shows the
// latest failure until the user closes it or a later one replaces it.
class ErrorBanner : public QWidget
{
    Q_OBJECT

public:
    explicit ErrorBanner(QWidget *parent = nullptr);

    void showMessage(const QString &message);
    QString message() const;

private:
    QLabel *m_label;
};
