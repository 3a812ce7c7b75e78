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
class QFrame;
class QToolButton;
class ResizeHandle;

// One lamel of the row: its colour behind a monospaced editor, the resize handle on its
// trailing edge and, while the editor has focus, the tool row with the colour swatches and
// the trash button. The lamel is reached through its id in the model's list at the moment
// of each read or write, so a change never lands on another lamel.
class ResizableLamelView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int padding = 10;
    static constexpr qreal cornerRadius = 5;
    static constexpr int editorPadding = 6;
    static constexpr qreal extraLineSpacing = 2;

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

    QString text() const;
    bool textEditorFocused() const { return m_textEditorFocused; }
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

    void pickColor(const QColor &color);
    void askDelete();
    void confirmDelete();

    QSize sizeHint() const override;

signals:
    // A save, recolour, resize or delete could not be stored; message says what and why.
    // A kept change stays in the list and is stored once the file allows it.
    void actionFailed(const QString &message, bool changeKept);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildEditor();
    void buildToolRow();
    // Puts the text into the editor as the editor's own text, not as the user's change:
    // only the part that differs is replaced, so the cursor and the scroll position stay.
    void showStoredText(const QString &text);
    void textEdited(int position, int charsRemoved, int charsAdded);
    void saveTextDebounced();
    void storeWidth(double widthBeforeDrag, double widthAfterDrag);

    std::optional<Lamel> boundLamel() const;
    void writeBoundLamel(const Lamel &lamel);
    // Stores the lamel as the list holds it, changed by change; a failure is reported as
    // whatFailed.
    void changeAndStoreBoundLamel(const std::function<void(Lamel &)> &change,
                                  const QString &whatFailed);
    void setTextEditorFocused(bool focused);
    void reportFailure(const QString &whatFailed, const ModelError &error);
    QRectF backgroundRect() const;

    Lamel m_shownLamel;
    QPointer<LamelListViewModel> m_viewModel;
    // What the editor holds whenever no save is waiting: the text last shown or saved.
    QString m_storedText;
    bool m_showingStoredText = false;
    bool m_textEditorFocused = false;
    Debouncer m_debouncer;

    LamelTextEdit *m_editor = nullptr;
    QWidget *m_toolRow = nullptr;
    QList<ColorSwatch *> m_swatches;
    QToolButton *m_trashButton = nullptr;
    ResizeHandle *m_resizeHandle = nullptr;
    QPointer<QFrame> m_deletePopover;
};
