#pragma once

#include <QColor>
#include <QMetaObject>
#include <QWidget>

class QLabel;

// A quiet strip that tells the user what failed, without a modal dialog. It shows the
// latest failure until the user closes it or a later one replaces it. Its colours come from
// the palette: the window colour tinted red, the window text on it.
class ErrorBanner : public QWidget
{
    Q_OBJECT

public:
    explicit ErrorBanner(QWidget *parent = nullptr);

    void showMessage(const QString &message);
    // Also goes by itself when sender's signal comes: a change that was kept after a failure
    // has been stored after all, and the failure is no longer news.
    template<typename Sender, typename Signal>
    void showMessageUntil(const QString &message, const Sender *sender, Signal resolved)
    {
        showMessage(message);
        m_resolution = connect(sender, resolved, this, &ErrorBanner::dismiss);
    }
    // A user's action that failed. A change kept after the failure is tried again by `keeper`,
    // which holds it unstored; the message then goes once the keeper tells it was stored.
    template<typename ChangeKeeper>
    void showFailure(const QString &message, bool changeKept, const ChangeKeeper *keeper)
    {
        if (changeKept)
            showMessageUntil(message, keeper, &ChangeKeeper::unstoredChangesStored);
        else
            showMessage(message);
    }
    QString message() const;
    QColor backgroundColor() const;

public slots:
    void dismiss();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
    QMetaObject::Connection m_resolution;
};
