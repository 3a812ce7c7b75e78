#pragma once

#include <QMainWindow>
#include <QSize>

class CheckForUpdatesViewModel;
class ContentView;
class QAction;
class QToolBar;
class Updater;

// One window: its own ContentView (and so its own panel list), its compact toolbar and its
// menu bar, whose update item follows the application's one update model.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int minimumContentWidth = 600;
    static constexpr int minimumContentHeight = 400;
    // The window's size when it opens, where the screen has room for it.
    static constexpr QSize openingSize{900, 600};

    MainWindow(CheckForUpdatesViewModel &checkForUpdatesViewModel, Updater &updater,
               QWidget *parent = nullptr);

    ContentView *contentView() const { return m_contentView; }
    QToolBar *toolBar() const { return m_toolBar; }

    QAction *aboutAction() const { return m_aboutAction; }
    QAction *checkForUpdatesAction() const { return m_checkForUpdatesAction; }
    QAction *quitAction() const { return m_quitAction; }
    QAction *newPanelAction() const { return m_newPanelAction; }
    QAction *newWindowAction() const { return m_newWindowAction; }
    QAction *closeWindowAction() const { return m_closeWindowAction; }

    // Writes the text that is still waiting for its quiet second.
    void flushPendingSaves();

signals:
    void aboutRequested();
    void quitRequested();
    void newWindowRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus(CheckForUpdatesViewModel &checkForUpdatesViewModel, Updater &updater);

    ContentView *m_contentView;
    QToolBar *m_toolBar;
    QAction *m_aboutAction = nullptr;
    QAction *m_checkForUpdatesAction = nullptr;
    QAction *m_quitAction = nullptr;
    QAction *m_newPanelAction = nullptr;
    QAction *m_newWindowAction = nullptr;
    QAction *m_closeWindowAction = nullptr;
};
