#include "app/UpdaterController.h"

#include "app/Updater.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

UpdaterController::UpdaterController(const QUrl &feedUrl, const QString &currentVersion,
                                     QObject *parent)
    : QObject(parent),
      m_updater(new Updater(feedUrl, currentVersion, Updater::defaultCheckDeadline, this)),
      m_urlOpener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    connect(m_updater, &Updater::checkFinished, this, &UpdaterController::showResult);
    m_updater->start();
}

QMessageBox *UpdaterController::resultDialog() const
{
    return m_resultDialog;
}

void UpdaterController::setUrlOpener(std::function<void(const QUrl &)> opener)
{
    m_urlOpener = std::move(opener);
}

void UpdaterController::showResult(const UpdateCheckResult &result)
{
    if (m_resultDialog)
        m_resultDialog->close();

    // Over the window in front; without a focused one (no window manager), over any window.
    QWidget *parent = QApplication::activeWindow();
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (!parent && qobject_cast<QMainWindow *>(widget) && widget->isVisible())
            parent = widget;
    auto *dialog = new QMessageBox(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Software Update"));
    dialog->setIcon(QMessageBox::Information);

    switch (result.outcome) {
    case UpdateCheckResult::Outcome::updateAvailable: {
        dialog->setText(tr("Lamels %1 is available.").arg(result.latestVersion));
        dialog->setInformativeText(
            tr("You have version %1. The download page tells how to install the new version.")
                .arg(m_updater->currentVersion()));
        QPushButton *openButton =
            dialog->addButton(tr("Open Download Page"), QMessageBox::AcceptRole);
        dialog->addButton(tr("Not Now"), QMessageBox::RejectRole);
        dialog->setDefaultButton(openButton);
        const QUrl pageUrl = result.pageUrl;
        connect(openButton, &QPushButton::clicked, this, [this, pageUrl] { m_urlOpener(pageUrl); });
        break;
    }
    case UpdateCheckResult::Outcome::upToDate:
        dialog->setText(tr("You're up to date."));
        dialog->setInformativeText(
            tr("Lamels %1 is the newest version.").arg(m_updater->currentVersion()));
        dialog->setStandardButtons(QMessageBox::Ok);
        break;
    case UpdateCheckResult::Outcome::notConfigured:
        dialog->setText(tr("Updates come from your system's package manager."));
        dialog->setInformativeText(
            tr("This build of Lamels does not check for updates itself. Your system's "
               "package manager installs new versions."));
        dialog->setStandardButtons(QMessageBox::Ok);
        break;
    case UpdateCheckResult::Outcome::failed:
        dialog->setIcon(QMessageBox::Warning);
        dialog->setText(tr("Lamels could not check for updates."));
        dialog->setInformativeText(result.errorDescription);
        dialog->setStandardButtons(QMessageBox::Ok);
        break;
    }

    m_resultDialog = dialog;
    dialog->open();
}
