#pragma once

#include "models/Debouncer.h"
#include "storage/Lamel.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ColorSwatch;
class LamelTextEdit;
class LamelListViewModel;
class ModelError;
class QFocusEvent;
class QFrame;
class QKeyEvent;
class QMouseEvent;
class QToolButton;
class QVBoxLayout;
class ResizeHandle;

// One lamel of the row: its colour behind a monospaced editor, the resize handle on its
// trailing edge and, while the editor or the tool row has focus, the tool row with the colour
// swatches and the trash button. The lamel is reached through its id in the model's list at
// the moment of each read or write, so a change never lands on another lamel.
//
// From the keyboard: Tab in the editor types a tab, Shift+Tab goes back to the tool row, and
// Tab and Shift+Tab move along the tool row; Ctrl+Tab and Ctrl+Shift+Tab ask the row for the
// next and previous lamel; Ctrl+Alt+Left and Right narrow and widen the lamel in steps, the
// width stored when the key goes up, as at the end of a drag.
class ResizableLamelView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int padding = 10;
    static constexpr qreal cornerRadius = 5;
    static constexpr int editorPadding = 6;
    static constexpr int toolRowPadding = 8;
    static constexpr qreal extraLineSpacing = 2;
    static constexpr double widthStep = 10;

    // The room a lamel of this width takes in the row: at least 250 wide, plus the leading
    // padding.
    static int cellWidth(double lamelWidth);

    ResizableLamelView(const Lamel &lamel, LamelListViewModel *viewModel,
                       QWidget *parent = nullptr);
    // A save still pending runs now, while the model is there to take it.
    ~ResizableLamelView() override;

    // The lamel as the list held it when the row last handed it over.
    const Lamel &shownLamel() const { return m_shownLamel; }
    // The list's lamel has changed, here or in another window. The editor takes its text
    // unless the user's own text is waiting to be saved: that is what will be stored.
    void setShownLamel(const Lamel &lamel);

    // Names the editor for screen readers: "Lamel 2 of 5" for index 1 of count 5.
    void setPositionInRow(qsizetype index, qsizetype count);

    QString text() const;
    // The editor, or a swatch or the trash button of its tool row, has the focus.
    bool hasFocusWithin() const { return m_focusWithin; }
    bool showDeleteConfirmation() const;
    // Text waiting for its second, or a change that could not be stored and is still to be.
    bool hasPendingSave() const;
    // Saves the text waiting for its second now, if there is any.
    void flushPendingSave();
    QColor borderColor() const;

    LamelTextEdit *textEditor() const { return m_editor; }
    QWidget *toolRow() const { return m_toolRow; }
    const QList<ColorSwatch *> &colorSwatches() const { return m_swatches; }
    QToolButton *trashButton() const { return m_trashButton; }
    ResizeHandle *resizeHandle() const { return m_resizeHandle; }
    // While the delete popover is open; null otherwise.
    QFrame *deletePopover() const;
    // What Tab and Shift+Tab go through in this lamel, in their order: the swatches and the
    // trash button while the tool row shows, then the editor.
    QList<QWidget *> focusStops() const;

    void pickColor(const QColor &color);
    void askDelete();
    void confirmDelete();

    QSize sizeHint() const override;

signals:
    // A save, recolour, resize or delete could not be stored; message says what and why.
    // A kept change stays in the list and is stored once the file allows it.
    void actionFailed(const QString &message, bool changeKept);
    // The focus came to widget, one of the focus stops.
    void focusEntered(QWidget *widget, Qt::FocusReason reason);
    // The focus went to a widget outside this lamel.
    void focusLeft();
    // Tab or Shift+Tab went past the last or first focus stop.
    void focusPassedOn(bool forward);
    // Ctrl+Tab (step 1) or Ctrl+Shift+Tab (step -1).
    void neighbourRequested(int step);
    // The user changed the text (not the editor taking a stored one).
    void textEdited();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A click on the lamel beside its editor focuses the editor; one in the gap before the
    // lamel goes on to the row.
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildEditor();
    void buildToolRow();
    // Puts the text into the editor as the editor's own text, not as the user's change:
    // only the part that differs is replaced, so the cursor and the scroll position stay.
    void showStoredText(const QString &text);
    void followContentsChange(int position, int charsRemoved, int charsAdded);
    void saveTextDebounced();
    void storeWidth(double widthBeforeDrag, double widthAfterDrag);
    void setBoundWidth(double width);
    // Ctrl+Alt+Left or Right went down (grow says which) or, for the last time, up.
    void stepWidth(bool grow);
    void finishKeyboardResize();
    bool focusStopsInclude(const QWidget *widget) const;
    // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+Alt+Left and Right anywhere in the lamel; Return and Enter
    // on the trash button. True when the key was used.
    bool handleKey(QWidget *stop, QKeyEvent *event);
    void followFocusOut(const QFocusEvent *event);

    std::optional<Lamel> boundLamel() const;
    void writeBoundLamel(const Lamel &lamel);
    // Stores the lamel as the list holds it, changed by change; a failure is reported as
    // whatFailed.
    void changeAndStoreBoundLamel(const std::function<void(Lamel &)> &change,
                                  const QString &whatFailed);
    void setFocusWithin(bool focused);
    void reportFailure(const QString &whatFailed, const ModelError &error);
    QRectF backgroundRect() const;
    void placePaddings();
    void placeResizeHandle();

    Lamel m_shownLamel;
    QPointer<LamelListViewModel> m_viewModel;
    // What the editor holds whenever no save is waiting: the text last shown or saved.
    QString m_storedText;
    bool m_showingStoredText = false;
    bool m_focusWithin = false;
    // The width before the first of a run of keyboard steps; none while no run goes on.
    std::optional<double> m_widthBeforeKeyboardResize;
    Debouncer m_debouncer;

    QVBoxLayout *m_column = nullptr;
    LamelTextEdit *m_editor = nullptr;
    QWidget *m_toolRow = nullptr;
    QList<ColorSwatch *> m_swatches;
    QToolButton *m_trashButton = nullptr;
    ResizeHandle *m_resizeHandle = nullptr;
    QPointer<QFrame> m_deletePopover;
};
