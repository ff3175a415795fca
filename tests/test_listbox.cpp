// The list answers keys as Qt's own list does. Beside a QListWidget holding the same rows,
// of the same size and selection mode, every key of a sequence leaves both with the same
// current row and the same selected rows.
#include "TestSupport.h"

#include "Listbox.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

QList<int> SelectedRows(const QAbstractItemView& v)
{
    QList<int> rows;
    for (const QModelIndex& i : v.selectionModel()->selectedIndexes())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// "End", "Shift+PgUp": that key; "'bl": those characters typed (type-ahead).
void Press(QWidget* w, const QString& step)
{
    if (step.startsWith('\'')) {
        QTest::keyClicks(w, step.mid(1));
        return;
    }
    const QKeyCombination k = QKeySequence::fromString(step)[0];
    ASSERT_NE(k.key(), Qt::Key_unknown) << step.toStdString();
    QTest::keyClick(w, k.key(), k.keyboardModifiers());
}

TEST(Listbox, KeysMoveAndSelectAsInQtsList)
{
    // Typed characters all add up to one search whatever the machine's speed; each
    // sequence starts on fresh lists.
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(INT_MAX);
    struct Case {
        int rows;
        int selected;  // -1: none
        QStringList steps;
    };
    const std::vector<Case> cases = {
        {40, 5, {"End", "Home", "End", "Up", "Home", "Down"}},
        {40, 5, {"PgDown", "PgDown", "PgDown", "PgDown", "PgDown", "PgUp", "PgUp", "PgUp", "PgUp", "PgUp"}},
        {40, 17, {"PgUp", "Down", "PgDown", "End", "PgUp", "Home", "PgDown"}},
        {40, -1, {"Down", "Down", "Up", "Up", "Up"}},
        {40, -1, {"End"}},
        {40, -1, {"PgDown", "PgDown"}},
        {40, 38, {"Down", "Down", "Shift+Up", "Shift+PgUp", "Shift+Home", "Shift+End", "Shift+PgDown", "Shift+Down",
                  "Shift+PgUp", "Shift+PgUp", "Shift+PgUp", "Shift+PgUp", "Shift+Up"}},
        {40, 12, {"Left", "Right", "Ctrl+End", "Ctrl+Home", "Ctrl+Down"}},
        {5, 1, {"PgDown", "PgUp", "End", "PgUp", "Shift+PgDown"}},
        {40, 0, {"'b", "'b", "'b", "'l"}},
        {40, 20, {"'cH", "'e", "Down", "'fig 2", "'x"}},
        {40, 39, {"'A", "'p"}},
        {0, -1, {"Down", "End", "PgUp", "'a"}},
    };
    static const char* const kWords[] = {"apple", "banana", "blueberry", "cherry", "date", "elder", "fig", "grape"};
    // Views that show nine rows and half a row, nine rows exactly, and nine and a pixel.
    enum Part { Half, None, Pixel };
    for (const Case& c : cases) {
        for (const Part part : {Half, None, Pixel}) {
            SCOPED_TRACE(c.steps.join(' ').toStdString() + " from row " + std::to_string(c.selected) + " of " +
                         std::to_string(c.rows) + ", view part " + std::to_string(part));
            QWidget host;
            host.resize(420, 400);
            Listbox box;
            QAbstractItemView* ours = box._View();
            ours->setParent(&host);
            QListWidget theirs(&host);
            theirs.setSelectionMode(ours->selectionMode());
            theirs.setHorizontalScrollBarPolicy(ours->horizontalScrollBarPolicy());
            theirs.setVerticalScrollBarPolicy(ours->verticalScrollBarPolicy());
            ours->setGeometry(0, 0, 200, 300);
            theirs.setGeometry(210, 0, 200, 300);
            for (int i = 0; i < c.rows; ++i) {
                const QString text = QString("%1 %2").arg(kWords[i % 8]).arg(i);
                box.AddRow(text);
                theirs.addItem(text);
            }
            box._Flush();
            if (c.selected >= 0) {
                box.SetListIndex(c.selected);
                theirs.setCurrentRow(c.selected);
            }
            host.show();
            host.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
            // Rows as high as ours, so that a page holds as many rows in both.
            const int rowHeight = c.rows ? ours->visualRect(ours->model()->index(0, 0)).height() : 20;
            for (int i = 0; i < theirs.count(); ++i)
                theirs.item(i)->setSizeHint(QSize(10, rowHeight));
            const int shown = 9 * rowHeight + (part == Half ? rowHeight / 2 : part == Pixel ? 1 : 0);
            ours->resize(200, ours->height() - ours->viewport()->height() + shown);
            theirs.resize(200, theirs.height() - theirs.viewport()->height() + shown);
            ASSERT_EQ(ours->viewport()->height(), shown);
            ASSERT_EQ(ours->viewport()->size(), theirs.viewport()->size());
            if (c.rows > 0) {
                ASSERT_EQ(theirs.visualItemRect(theirs.item(0)).height(), rowHeight);
            }
            // Keys come to the list that has the focus, as from a person's keyboard.
            const auto press = [](QWidget* w, const QString& step) {
                w->setFocus();
                Press(w, step);
            };
            ours->setFocus();
            theirs.setFocus();
            ASSERT_EQ(ours->currentIndex().row(), theirs.currentRow());
            ASSERT_EQ(SelectedRows(*ours), SelectedRows(theirs));
            for (const QString& step : c.steps) {
                press(ours, step);
                press(&theirs, step);
                EXPECT_EQ(ours->currentIndex().row(), theirs.currentRow()) << "after " << step.toStdString();
                EXPECT_EQ(SelectedRows(*ours), SelectedRows(theirs)) << "after " << step.toStdString();
            }
        }
    }
    QApplication::setKeyboardInputInterval(interval);
}

}  // namespace
