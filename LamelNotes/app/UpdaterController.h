#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QMessageBox;
class Updater;
struct UpdateCheckResult;

// Owns the application's one updater, started when the controller is made, and tells the
// user in a dialog what each check found.
class UpdaterController : public QObject
{
    Q_OBJECT

public:
    UpdaterController(const QUrl &feedUrl, const QString &currentVersion,
                      QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(UpdaterController)

    Updater *updater() const { return m_updater; }

    // The dialog that shows the last result, while it is open. It never blocks: tests read
    // and answer it through this.
    QMessageBox *resultDialog() const;

    // How a download page is opened; the desktop's browser unless replaced (tests do).
    void setUrlOpener(std::function<void(const QUrl &)> opener);

private:
    void showResult(const UpdateCheckResult &result);

    Updater *m_updater;
    QPointer<QMessageBox> m_resultDialog;
    std::function<void(const QUrl &)> m_urlOpener;
};
