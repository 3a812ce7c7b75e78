// What screen readers say for the window's toolbar and the row of lamels, and the tooltips
// of the buttons that show only an icon.

#include "LamelViewsFixture.h"

#include "TemporaryDatabase.h"
#include "models/LamelListViewModel.h"
#include "views/ColorSwatch.h"
#include "views/ContentView.h"
#include "views/LamelListView.h"
#include "views/LamelTextEdit.h"
#include "views/ResizableLamelView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QTest>
#include <QToolButton>

namespace {

QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(none)");
}

QStringList editorNames(const LamelListView &view)
{
    QStringList names;
    for (ResizableLamelView *cell : view.builtCells())
        names.append(accessibleName(cell->textEditor()));
    return names;
}

} // namespace

class tst_AccessibleNames : public QObject
{
    Q_OBJECT

private slots:
    void toolbarButtons();
    void everyButtonIsNamed();
    void toolRow();
    void editorsSayWhereTheyStand();
};

void tst_AccessibleNames::toolbarButtons()
{
    TemporaryDatabase database;
    ContentView content(database.handle());
    content.toolbarContent()->show();
    QStringList names;
    for (QToolButton *button : content.toolbarContent()->findChildren<QToolButton *>()) {
        names.append(accessibleName(button));
        QVERIFY2(!button->toolTip().isEmpty(), qPrintable(accessibleName(button)));
    }
    names.sort();
    QCOMPARE(names, (QStringList{"Add Lamel", "Toggle Sidebar"}));
}

// Hidden ones too, such as the banners' close buttons: a screen reader meets them once shown.
void tst_AccessibleNames::everyButtonIsNamed()
{
    TemporaryDatabase database;
    ContentView content(database.handle());
    QVERIFY(content.detail());
    QList<QAbstractButton *> buttons = content.findChildren<QAbstractButton *>();
    buttons += content.toolbarContent()->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        QVERIFY2(!accessibleName(button).isEmpty(), button->metaObject()->className());
        QVERIFY2(!button->toolTip().isEmpty() || !button->text().isEmpty(),
                 qPrintable(accessibleName(button)));
    }
}

void tst_AccessibleNames::toolRow()
{
    LamelViewsFixture fixture;
    const Lamel lamel = fixture.insertLamel();
    auto view = fixture.showRow();
    ResizableLamelView *cell = view->cellForLamel(*lamel.id);

    QStringList swatches;
    for (ColorSwatch *swatch : cell->colorSwatches()) {
        swatches.append(accessibleName(swatch));
        QCOMPARE(swatch->toolTip(), accessibleName(swatch));
    }
    QCOMPARE(swatches, (QStringList{"White", "Grey", "Pink", "Lilac", "Blue", "Cyan", "Yellow"}));
    QCOMPARE(accessibleName(cell->trashButton()), QStringLiteral("Delete Lamel"));
    QCOMPARE(cell->trashButton()->toolTip(), QStringLiteral("Delete Lamel"));
}

void tst_AccessibleNames::editorsSayWhereTheyStand()
{
    LamelViewsFixture fixture;
    const Lamel first = fixture.insertLamel();
    fixture.insertLamels(2);
    auto view = fixture.showRow();
    QCOMPARE(editorNames(*view), (QStringList{"Lamel 1 of 3", "Lamel 2 of 3", "Lamel 3 of 3"}));

    view->addLamel();
    QCOMPARE(editorNames(*view),
             (QStringList{"Lamel 1 of 4", "Lamel 2 of 4", "Lamel 3 of 4", "Lamel 4 of 4"}));
    view->viewModel()->deleteLamel(first);
    QCOMPARE(editorNames(*view), (QStringList{"Lamel 1 of 3", "Lamel 2 of 3", "Lamel 3 of 3"}));
}

QTEST_MAIN(tst_AccessibleNames)
#include "tst_AccessibleNames.moc"
