#pragma once

#include "storage/DatabaseHandle.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class ErrorBanner;
class LamelListView;
class PanelListView;
class PanelListViewModel;
class QAction;
class QHBoxLayout;
class QMenu;
class QSplitter;
class QStackedWidget;
class QToolButton;

// A window's content: the sidebar of panels beside the detail of the selected one. Owns
// the window's panel model; the detail is kept while the selected panel's id stays and
// is made afresh when it changes.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    enum class ColumnVisibility { Automatic, All, DetailOnly };

    static constexpr int sidebarIdealWidth = 250;
    static constexpr int sidebarMinimumWidth = 200;
    static constexpr int sidebarPadding = 10;

    // On the shared application database.
    explicit ContentView(QWidget *parent = nullptr);
    explicit ContentView(DatabaseHandle dbWriter, QWidget *parent = nullptr);
    ~ContentView() override;

    PanelListViewModel *viewModel() const { return m_viewModel; }

    // The sidebar toggle and the detail's own toolbar items, for the window's toolbar.
    // Owned by this view and deleted with it, also after it has been put into a toolbar.
    QWidget *toolbarContent() const { return m_toolbarContent; }
    // Checked while the sidebar is shown.
    QAction *sidebarToggleAction() const { return m_sidebarToggle; }
    ColumnVisibility columnVisibility() const { return m_columnVisibility; }
    void setColumnVisibility(ColumnVisibility visibility);

    QWidget *sidebar() const { return m_sidebar; }
    PanelListView *sidebarList() const { return m_sidebarList; }
    QSplitter *splitter() const { return m_splitter; }
    // The list's own context menu: "New Panel".
    QMenu *sidebarMenu() const { return m_sidebarMenu; }

    // The detail of the selected panel; null while no panel is selected.
    LamelListView *detail() const { return m_detail; }
    ErrorBanner *errorBanner() const { return m_errorBanner; }
    // Above the failures: news of the program's own that stays until the user closes it.
    void showNotice(const QString &message);
    ErrorBanner *noticeBanner() const { return m_noticeBanner; }

    // Stores the shown panel's pending text, and tries again every change the file refused
    // before, whichever panel it belongs to.
    void flushPendingSaves();

public slots:
    void newPanelAction();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    ContentView(std::unique_ptr<PanelListViewModel> viewModel, QWidget *parent);

    QWidget *makeSidebar();
    QWidget *makeToolbarContent();
    void syncDetail();
    void discardDetail();
    // The panel is in this window's list (not deleted since).
    bool isListed(std::optional<qint64> panelId) const;
    void showFailure(const QString &whatFailed, const QString &description,
                     bool changeKept = false);
    void showUnreadableValues();
    // Tab goes from the toolbar's items to the sidebar, then into the row: the window's
    // toolbar is added after its content, and a new detail's items after that again.
    void orderToolbarFocusFirst();

    PanelListViewModel *m_viewModel;
    ColumnVisibility m_columnVisibility = ColumnVisibility::Automatic;

    ErrorBanner *m_noticeBanner = nullptr;
    ErrorBanner *m_errorBanner = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_sidebar = nullptr;
    PanelListView *m_sidebarList = nullptr;
    QMenu *m_sidebarMenu = nullptr;
    QAction *m_sidebarToggle = nullptr;
    QToolButton *m_sidebarToggleButton = nullptr;
    QStackedWidget *m_detailArea = nullptr;
    QWidget *m_emptyDetail = nullptr;
    LamelListView *m_detail = nullptr;

    // Put into the window's toolbar, so it may be deleted there first.
    QPointer<QWidget> m_toolbarContent;
    QHBoxLayout *m_detailToolbarSlot = nullptr;
    QPointer<QWidget> m_detailToolbarItems;
};
