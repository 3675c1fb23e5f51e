/*
 * Tests the list of archive blocks from its parts up to the whole window: size texts, icons, name
 * decoding, the model, the view and its accessible table. Most view tests build a ShownList, which
 * writes an archive to a temporary folder, loads its tables and shows a view over a model that
 * reads them. Rows enter the model in two steps, added as pending and then flushed, and several
 * tests depend on that order. Expected numbers follow from the row count, the three columns and
 * the number of whole rows that fit the viewport.
 */
#include "ArchiveBuilder.h"
#include "Child.h"
#include "FakeScreen.h"
#include "GuiFixture.h"
#include "TempDir.h"

#include "operations/load/LoadDirectory.h"
#include "ui/accessibility/views/BlockListAccessible.h"
#include "ui/geometry/Twips.h"
#include "ui/list/BlockColumnFit.h"
#include "ui/list/BlockListModel.h"
#include "ui/list/BlockListView.h"
#include "ui/list/FormatSize.h"
#include "ui/list/Icons.h"
#include "ui/list/SelectedRowSpans.h"
#include "ui/text/TextCodec.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTest>

using namespace korvex;
using korvex::test::Child;
using korvex::test::GuiFixture;

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table of rows for the slot of the same name without the ending, which then runs once for each
// row.
class BlockListTest : public QObject {
    Q_OBJECT
private slots:
    void blockColumnFitsTheLargestNumberAfterALoad();
    void formatSize_data();
    void formatSize();
    void formatSizeUsesTheLocaleDecimalSeparator();
    void iconKindByExtension_data();
    void iconKindByExtension();
    void iconsAreSixDistinctSharedPictures();
    void namesDecodeThroughWindows1252();
    void modelShowsTheTablesAndPassesTheTester();
    void viewPlacesHitsAndScrollsRows();
    void viewKeysMoveTheSelectedRow();
    void viewRepaintsOnlyForRowsItShows();
    void viewIsATableForAssistiveTechnology();
    void selectionRunsMergeOverlapsAndCount_data();
    void selectionRunsMergeOverlapsAndCount();
    void assistiveTechnologyReadsAndChangesTheSelectionByCells();
};

namespace {

// Runs of rows, first and last.
using Runs = QList<QPair<int, int>>;

// A shown block list over the tables of an archive of count blocks; rows
// reach the model in the given number, more can be added with Add.
struct ShownList {
    // Block i is named row<i>.dat and holds i % 5 bytes, so block 7 has 2 bytes and block 10 has
    // none. The accessibility tests rely on these names and sizes.
    ShownList(int count, int shown) {
        ArchiveBuilder builder;
        for (int i = 1; i <= count; ++i) {
            builder.Add("row" + std::to_string(i) + ".dat", std::string(i % 5, 'r'));
        }
        const std::string path = dir.File("list.cfs");
        if (!builder.WriteTo(path)) {
            qFatal("cannot write the archive");
        }
        test::FakeScreen screen;
        screen.LoadAndLog(path, tables);
        view.setModel(&model);
        view.setColumnWidth(0, 200);
        view.setColumnWidth(1, 60);
        view.setColumnWidth(2, 90);
        view.resize(380, 240);
        Add(shown);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view)) {
            qWarning("the list was not exposed");
        }
    }
    // Pending rows are not part of rowCount until Flush, so both are added to find the next block
    // number: with 5 rows in the model and 2 pending it is 8. The callers keep the total within
    // the blocks of the archive.
    void Add(int rows) {
        for (int i = 0; i < rows; ++i) {
            model.AddFileItem(model.rowCount() + model.PendingRows() + 1);
        }
        model.Flush();
    }
    // The name cell must lie wholly inside the viewport; a row cut off at the bottom edge does not
    // count as visible.
    bool Visible(int row) const {
        return view.viewport()->rect().contains(view.visualRect(model.index(row, 0)));
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // view goes before its model and the model before the tables it reads.
    test::TempDir dir;
    BlockTables tables;
    BlockListModel model{tables};
    BlockListView view;
};

// Counts the paints of a widget.
struct Paints : QObject {
    explicit Paints(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint ? 1 : 0;
        // False lets the event go on to the widget; true would swallow the paint that is being
        // counted.
        return false;
    }
    int count = 0;
};

} // namespace

void BlockListTest::blockColumnFitsTheLargestNumberAfterALoad() {
    // 100,000 blocks give six digits, which the described 585 twips cut.
    GuiFixture f;
    ArchiveBuilder builder;
    for (int i = 1; i <= 100000; ++i) {
        builder.Add("f" + std::to_string(i) + ".dat", "f");
    }
    const std::string big = f.WriteArchive("big.cfs", builder);
    ArchiveBuilder small;
    small.Add("one.txt", "1");
    const std::string few = f.WriteArchive("few.cfs", small);
    frmMain& w = f.OpenWindow({big, few});
    auto* list = Child<BlockListView>(w, "lstFiles");
    const int described = Twips::ToPixels(585);
    // Before a load the column must have exactly the described width, otherwise the growth checked
    // below would prove nothing.
    QCOMPARE(list->columnWidth(BlockListModel::BlockColumn), described);

    f.ClickGo();
    QCOMPARE(f.RowCount(), 100000);
    // Rows count from 0 and blocks from 1, so the last row, 99999, shows block 100000.
    const QModelIndex last = list->model()->index(99999, BlockListModel::BlockColumn);
    QCOMPARE(last.data().toString(), QStringLiteral("100000"));
    QVERIFY2(list->columnWidth(BlockListModel::BlockColumn) > described,
             "the column kept its described width");
    // Every number fits, the widest digits included: no cell is cut.
    QVERIFY(list->CellSizeHint(last).width() <= list->columnWidth(BlockListModel::BlockColumn));
    QVERIFY(list->columnWidth(BlockListModel::BlockColumn) >=
            BlockColumnFit::Needed(*list, BlockListModel::BlockColumn, 999999));

    // A small archive afterwards: back to the described width, never narrower.
    Child<QComboBox>(w, "cbbPath")->setCurrentIndex(1);
    // The same window loads again, so the width must come down from the wide one left by the first
    // load. Entry 1 is the second path given to OpenWindow.
    f.ClickGo();
    QCOMPARE(f.RowCount(), 1);
    QCOMPARE(list->columnWidth(BlockListModel::BlockColumn), described);
}

// The unit changes just above each power of 1024: 1024 is still bytes and 1025 is kb, 1048576 is
// still kb and one more is mb.
void BlockListTest::formatSize_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "0 bytes";
    QTest::newRow("1024") << 1024 << "1024 bytes";
    // 1025 / 1024 = 1.00098, which rounds to 1.00 and loses its zeros.
    QTest::newRow("1025") << 1025 << "1 kb";
    QTest::newRow("1049") << 1049 << "1.02 kb";
    QTest::newRow("1536") << 1536 << "1.5 kb";
    QTest::newRow("1048576") << 1048576 << "1024 kb";
    QTest::newRow("1048577") << 1048577 << "1 mb";
    QTest::newRow("2359296") << 2359296 << "2.25 mb";
    // Negative sizes stay in bytes however far they are from 0, as the lowest int in the next row
    // shows too.
    QTest::newRow("-12") << -12 << "-12 bytes";
    // 2147483648 does not fit an int, so its negative is written as a difference; the column is
    // declared as int and the value has to have that type.
    QTest::newRow("min") << (-2147483647 - 1) << "-2147483648 bytes";
    // 1029 / 1024 = 1.0048828 -> 1.0049 -> 1 (1.00 trimmed)
    QTest::newRow("1029") << 1029 << "1 kb";
    // 1034 / 1024 = 1.009765625 -> 1.0098 -> 1.01
    QTest::newRow("1034") << 1034 << "1.01 kb";
    // 1.125 exactly: 1152 / 1024; two places, halves to even: 1.12
    QTest::newRow("1152") << 1152 << "1.12 kb";
    // 1.375: 1408 / 1024 -> 1.38
    QTest::newRow("1408") << 1408 << "1.38 kb";
    // 2147483647 / 1048576 is just under 2048 and rounds up to it; there is no larger unit to move
    // to.
    QTest::newRow("max") << 2147483647 << "2048 mb";
}

void BlockListTest::formatSize() {
    QFETCH(int, size);
    QFETCH(QString, text);
    QCOMPARE(FormatSize(size), text);
}

// The default locale belongs to the whole process. It is kept in a copy and put back at the end,
// because later tests in this run expect a decimal point.
void BlockListTest::formatSizeUsesTheLocaleDecimalSeparator() {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(FormatSize(1049), QStringLiteral("1,02 kb"));
    QCOMPARE(FormatSize(2359296), QStringLiteral("2,25 mb"));
    // With the decimals trimmed away the separator must go as well.
    QCOMPARE(FormatSize(1025), QStringLiteral("1 kb"));
    QLocale::setDefault(before);
}

// The last three characters decide, in either case, and no dot is needed: "ctxt" counts as txt.
// Names shorter than three characters and unknown endings give 1, and "udf" is there as a near
// miss of "ldf".
void BlockListTest::iconKindByExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("icon");
    QTest::newRow("txt") << "notes.txt" << 6;
    QTest::newRow("LDF") << "LEVEL1.LDF" << 6;
    QTest::newRow("no dot") << "ctxt" << 6;
    QTest::newRow("spr") << "hero.spr" << 5;
    QTest::newRow("smk") << "intro.smk" << 4;
    QTest::newRow("pal") << "title.Pal" << 3;
    QTest::newRow("ast") << "voice.ast" << 2;
    QTest::newRow("AUD") << "MUSIC.AUD" << 2;
    QTest::newRow("other") << "savegame.dat" << 1;
    QTest::newRow("two characters") << "xt" << 1;
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("udf") << "data.udf" << 1;
}

void BlockListTest::iconKindByExtension() {
    QFETCH(QString, name);
    QFETCH(int, icon);
    QCOMPARE(static_cast<int>(Icons::KindOf(name)), icon);
}

void BlockListTest::iconsAreSixDistinctSharedPictures() {
    QSet<qint64> keys;
    QSet<QByteArray> pictures;
    for (int kind = 1; kind <= 6; ++kind) {
        const QIcon& icon = Icons::Page(static_cast<BlockKind::Icon>(kind));
        QVERIFY(!icon.isNull());
        // value(0) gives an invalid size when the icon has none, so an icon without pictures fails
        // here instead of reading past the list.
        QCOMPARE(icon.availableSizes().value(0), QSize(16, 16));
        // Asking twice must give the same key, which shows that the icon is shared and not built
        // again for each call.
        QCOMPARE(Icons::Page(static_cast<BlockKind::Icon>(kind)).cacheKey(), icon.cacheKey());
        keys.insert(icon.cacheKey());
        const QImage image = icon.pixmap(16, 16).toImage();
        // Distinct keys alone would not show distinct pictures, so the pixels are compared too.
        // The byte array copies them, since the image ends with this pass of the loop.
        pictures.insert(
            QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    QCOMPARE(keys.size(), 6);
    QCOMPARE(pictures.size(), 6);
    QVERIFY(!Icons::Program().isNull());
}

// Each of the 256 byte values must become exactly one character. The fixed samples include 0x80
// and 0x9F, where Windows-1252 departs from Latin-1, and 0, which must not end the text.
void BlockListTest::namesDecodeThroughWindows1252() {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    const QString ours = TextCodec::Decode(all);
    QCOMPARE(ours.size(), 256);
    QCOMPARE(ours.at(0x80), QChar(0x20AC));
    QCOMPARE(ours.at(0x9F), QChar(0x0178));
    QCOMPARE(ours.at(0xE9), QChar(0x00E9));
    QCOMPARE(ours.at(0x41), QChar('A'));
    QCOMPARE(ours.at(0), QChar(0));
    // Where the platform's own Windows-1252 decoder is there, both agree on
    // every assigned byte.
    QStringDecoder decoder("windows-1252");
    if (!decoder.isValid()) {
        // Skipping leaves the function here, after the fixed samples above have been checked on
        // every platform.
        QSKIP("this Qt has no Windows-1252 decoder");
    }
    const QString platform = decoder.decode(QByteArray(all.data(), 256));
    QCOMPARE(platform.size(), 256);
    for (int byte = 0; byte < 256; ++byte) {
        if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
            continue; // unassigned in the code page
        }
        QVERIFY2(platform.at(byte) == ours.at(byte), qPrintable(QString::number(byte, 16)));
    }
}

void BlockListTest::modelShowsTheTablesAndPassesTheTester() {
    test::TempDir dir;
    const std::string path = dir.File("a.cfs");
    ArchiveBuilder builder;
    // The three blocks cover a name outside ASCII, a size that is shown in kb and an empty block
    // whose name is too short for an extension.
    builder.Add("caf\xE9.txt", "abc").Add("MUSIC.AUD", std::string(1049, 'm')).Add("xy", "");
    QVERIFY(builder.WriteTo(path));

    BlockTables tables;
    BlockListModel model(tables);
    // Attached before any row exists, so the tester sees the insertion by Flush and the later
    // Clear, and reports a broken model rule as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Filename"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Block"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("File Size"));

    test::FakeScreen screen;
    screen.LoadAndLog(path, tables);
    for (const auto& row : screen.rows) {
        model.AddFileItem(row.blockNumber);
    }
    // Added rows stay invisible to views until Flush inserts them. A second Flush finds nothing
    // pending and returns false.
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.PendingRows(), 3);
    QVERIFY(model.Flush());
    QVERIFY(!model.Flush());
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 3);

    const auto text = [&](int row, int column) {
        return model.data(model.index(row, column)).toString();
    };
    QCOMPARE(text(0, 0), QStringLiteral("caf\u00E9.txt"));
    QCOMPARE(text(0, 1), QStringLiteral("1"));
    QCOMPARE(text(0, 2), QStringLiteral("3 bytes"));
    QCOMPARE(text(1, 0), QStringLiteral("MUSIC.AUD"));
    QCOMPARE(text(1, 2), QStringLiteral("1.02 kb"));
    QCOMPARE(text(2, 1), QStringLiteral("3"));
    QCOMPARE(model.data(model.index(0, 0), BlockListModel::IconNumberRole).toInt(), 6);
    QCOMPARE(model.data(model.index(1, 0), BlockListModel::IconNumberRole).toInt(), 2);
    QCOMPARE(model.data(model.index(2, 0), BlockListModel::IconNumberRole).toInt(), 1);
    // QIcon has no comparison operator, so the cache keys stand for the icons; equal keys mean the
    // shared icon is handed out.
    QCOMPARE(qvariant_cast<QIcon>(model.data(model.index(1, 0), Qt::DecorationRole)).cacheKey(),
             Icons::Page(BlockKind::AudioIcon).cacheKey());
    QVERIFY(!model.data(model.index(1, 1), Qt::DecorationRole).isValid());

    // Emptied tables (the first step of a new load) never give stale rows.
    tables.Clear();
    // The model still has its three rows at this point, but the tables behind them are empty, so a
    // view painting now must get no data.
    QVERIFY(!model.data(model.index(0, 0)).isValid());
    model.Clear();
    QCOMPARE(model.rowCount(), 0);
}

void BlockListTest::viewPlacesHitsAndScrollsRows() {
    ShownList list(5000, 5000);
    BlockListView& view = list.view;
    const int height = view.RowHeight();
    QVERIFY(height >= 16); // a line of text beside a 16-pixel icon
    QCOMPARE(view.header()->sectionSize(1), 60);
    // QRect::bottom is the last row of pixels inside the rectangle, hence the 1 before it is
    // compared with the top of the viewport.
    QCOMPARE(view.header()->geometry().bottom() + 1, view.viewport()->geometry().top());

    // Rows follow one another from the top, in the header's columns.
    for (const int row : {0, 1, 7}) {
        for (int column = 0; column < 3; ++column) {
            const QModelIndex index = list.model.index(row, column);
            const QRect rect = view.visualRect(index);
            QCOMPARE(rect.top(), row * height);
            QCOMPARE(rect.height(), height);
            QCOMPARE(rect.left(), view.header()->sectionViewportPosition(column));
            QCOMPARE(view.indexAt(rect.center()), index);
        }
    }
    // One point lies above the first row, the other to the right of the last column; neither may
    // be taken for a cell.
    QVERIFY(!view.indexAt(QPoint(5, -1)).isValid());
    QVERIFY(!view.indexAt(QPoint(view.header()->length() + 5, 5)).isValid());

    // The scroll bar counts rows; scrolling moves them, the header stays.
    QScrollBar* bar = view.verticalScrollBar();
    const int whole = view.viewport()->height() / height;
    // The bar's value is the top row, and its maximum leaves a full page: if 12 whole rows fit, it
    // is 5000 - 12 = 4988.
    QCOMPARE(bar->maximum(), 5000 - whole);
    QCOMPARE(bar->pageStep(), whole);
    view.scrollTo(list.model.index(4321, 0), QAbstractItemView::PositionAtTop);
    QCOMPARE(bar->value(), 4321);
    QCOMPARE(view.visualRect(list.model.index(4321, 2)).top(), 0);
    QCOMPARE(view.indexAt(QPoint(5, height / 2)), list.model.index(4321, 0));
    view.scrollTo(list.model.index(10, 0)); // above: it becomes the top row
    QCOMPARE(bar->value(), 10);
    view.scrollTo(list.model.index(4999, 0)); // below: the bottom row
    QVERIFY(list.Visible(4999));
    // At the end of the list the top row is 5000 - whole, so the row before it is the first one
    // hidden.
    QVERIFY(!list.Visible(4999 - whole));
    QCOMPARE(bar->value(), bar->maximum());

    // A click selects the whole row under the pointer.
    view.scrollTo(list.model.index(0, 0), QAbstractItemView::PositionAtTop);
    // The click lands in the last column on purpose: the three selected indexes expected below are
    // the three columns of row 3.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                      view.visualRect(list.model.index(3, 2)).center());
    const QModelIndexList selected = view.selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 3);
    for (const QModelIndex& index : selected) {
        QCOMPARE(index.row(), 3);
    }
    QCOMPARE(view.currentIndex().row(), 3);
}

void BlockListTest::viewKeysMoveTheSelectedRow() {
    ShownList list(3000, 3000);
    BlockListView& view = list.view;
    view.setFocus();
    view.setCurrentIndex(list.model.index(0, 0));
    const int whole = view.viewport()->height() / view.RowHeight();
    // Gives -1 unless exactly one row is selected, so a key that moves the current row but leaves
    // the old one selected fails as well.
    const auto row = [&] {
        const QModelIndexList rows = view.selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -1;
    };
    struct Step {
        Qt::Key key;
        int row;
    };
    // The steps form a chain, each starting from the row the one before it reached. Down on the
    // last row and Up on the first must stay where they are, and a page is the number of whole
    // rows.
    for (const Step step :
         {Step{Qt::Key_Down, 1}, Step{Qt::Key_Down, 2}, Step{Qt::Key_Up, 1},
          Step{Qt::Key_PageDown, 1 + whole}, Step{Qt::Key_End, 2999}, Step{Qt::Key_Down, 2999},
          Step{Qt::Key_PageUp, 2999 - whole}, Step{Qt::Key_Home, 0}, Step{Qt::Key_Up, 0}}) {
        QTest::keyClick(&view, step.key);
        QCOMPARE(row(), step.row);
        QVERIFY(list.Visible(step.row));
    }
}

void BlockListTest::viewRepaintsOnlyForRowsItShows() {
    ShownList list(2000, 5);
    BlockListView& view = list.view;
    const int whole = view.viewport()->height() / view.RowHeight();
    // Waits for the first rows to be laid out before paints are counted.
    QTRY_VERIFY(list.Visible(4));
    Paints paints(view.viewport());
    // Rows that show are drawn.
    list.Add(whole);
    QTRY_VERIFY(paints.count > 0);
    QCOMPARE(view.verticalScrollBar()->maximum(), 5); // 5 + whole rows, whole of them shown
    // Rows below the visible ones move the scroll bar only.
    QCoreApplication::processEvents();
    paints.count = 0;
    list.Add(1000);
    // An update may be queued rather than painted at once; without this pass a count of 0 would
    // prove nothing.
    QCoreApplication::processEvents();
    QCOMPARE(paints.count, 0);
    // 5 + whole + 1000 rows less the whole rows of one page leave 1005.
    QCOMPARE(view.verticalScrollBar()->maximum(), 1005);
    QCOMPARE(view.verticalScrollBar()->value(), 0);
}

void BlockListTest::viewIsATableForAssistiveTechnology() {
    ShownList list(300, 200);
    BlockListView& view = list.view;
    view.setAccessibleName(QStringLiteral("Blocks"));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(table != nullptr);
    QCOMPARE(table->role(), QAccessible::Table);
    QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Blocks"));
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells != nullptr);
    QCOMPARE(cells->rowCount(), 200);
    QCOMPARE(cells->columnCount(), 3);
    // 200 rows of 3 cells; the header cells are not among the children.
    QCOMPARE(table->childCount(), 600);
    QCOMPARE(cells->columnDescription(2), QStringLiteral("File Size"));

    QAccessibleInterface* name = cells->cellAt(6, 0);
    QVERIFY(name != nullptr);
    QCOMPARE(name->role(), QAccessible::Cell);
    QCOMPARE(name->text(QAccessible::Name), QStringLiteral("row7.dat"));
    QCOMPARE(cells->cellAt(6, 1)->text(QAccessible::Name), QStringLiteral("7"));
    QCOMPARE(cells->cellAt(6, 2)->text(QAccessible::Name), QStringLiteral("2 bytes"));
    QCOMPARE(name->tableCellInterface()->rowIndex(), 6);
    QCOMPARE(name->parent(), table);
    // Children are numbered row by row: row 6, column 0 is 6 * 3 + 0 = 18.
    QCOMPARE(table->indexOfChild(name), 18);
    QCOMPARE(table->child(18), name);
    // Valid rows are 0 to 199, so 200 is the first one past the end.
    QVERIFY(cells->cellAt(200, 0) == nullptr);
    // Where a cell is on the screen, and back.
    const QRect place = name->rect();
    QCOMPARE(place.topLeft(),
             view.viewport()->mapToGlobal(view.visualRect(list.model.index(6, 0)).topLeft()));
    QCOMPARE(table->childAt(place.center().x(), place.center().y()), name);
    QVERIFY(!name->state().invisible);
    // The view is 240 pixels high and a row at least 16, so no more than 15 whole rows fit and row
    // 199 is far below them.
    QVERIFY(cells->cellAt(199, 0)->state().invisible);

    // Selection both ways; a row selected through the table becomes current
    // and, where one row at a time may be selected, the only one.
    view.clearSelection();
    QVERIFY(cells->selectRow(6));
    QCOMPARE(view.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(view.currentIndex().row(), 6);
    QCOMPARE(cells->selectedRows(), QList<int>{6});
    QVERIFY(cells->isRowSelected(6));
    QVERIFY(name->tableCellInterface()->isSelected());
    QCOMPARE(cells->selectedCellCount(), 3);
    // In this mode the second selection replaces the first, so row 6 must be gone from the list.
    QVERIFY(cells->selectRow(8));
    QCOMPARE(cells->selectedRows(), QList<int>{8});
    QCOMPARE(view.currentIndex().row(), 8);
    // Rows outside the table are refused with false, and the selection made before stays.
    QVERIFY(!cells->selectRow(200));
    QVERIFY(!cells->selectRow(-1));
    // The other direction: a change made in the view must show through the table and in the cell
    // obtained earlier.
    view.setCurrentIndex(list.model.index(9, 0));
    QCOMPARE(cells->selectedRows(), QList<int>{9});
    QVERIFY(!name->state().selected);
    QVERIFY(cells->unselectRow(9));
    QCOMPARE(cells->selectedRowCount(), 0);
    // The return value tells whether anything was taken out, so a second attempt on the same row
    // gives false.
    QVERIFY(!cells->unselectRow(9));

    // Rows added at the end keep the cells; after a reset the cells are
    // made anew.
    list.Add(100);
    QCOMPARE(cells->rowCount(), 300);
    // The test hands the change event to the table itself. The new rows are 200 to 299, and
    // rowCount has already risen before the event arrives.
    QAccessibleTableModelChangeEvent appended(&view,
                                              QAccessibleTableModelChangeEvent::RowsInserted);
    appended.setFirstRow(200);
    appended.setLastRow(299);
    cells->modelChange(&appended);
    // The same pointer is expected, since a client may hold on to a cell while rows are still
    // being added.
    QCOMPARE(cells->cellAt(6, 0), name);
    QCOMPARE(cells->cellAt(299, 0)->text(QAccessible::Name), QStringLiteral("row300.dat"));
    // The cell in name belongs to the rows before this reset, so it is not used from here on.
    list.model.Clear();
    QAccessibleTableModelChangeEvent reset(&view, QAccessibleTableModelChangeEvent::ModelReset);
    cells->modelChange(&reset);
    QCOMPARE(cells->rowCount(), 0);
    QVERIFY(cells->cellAt(6, 0) == nullptr);
    // The model is empty again, so Add starts over at block 1 and row 6 shows row7.dat once more.
    list.Add(10);
    QCOMPARE(cells->cellAt(6, 0)->text(QAccessible::Name), QStringLiteral("row7.dat"));
}

// Each row pairs the ranges, in the order they are handed to the selection, with the rows expected
// from them, sorted and without repeats.
void BlockListTest::selectionRunsMergeOverlapsAndCount_data() {
    QTest::addColumn<Runs>("selected");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("nothing") << Runs{} << QList<int>{};
    QTest::newRow("one row") << Runs{{4, 4}} << QList<int>{4};
    QTest::newRow("apart, given backwards") << Runs{{7, 8}, {1, 2}} << QList<int>{1, 2, 7, 8};
    QTest::newRow("touching") << Runs{{1, 2}, {3, 4}} << QList<int>{1, 2, 3, 4};
    QTest::newRow("overlapping") << Runs{{1, 5}, {3, 7}} << QList<int>{1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("one inside another")
        << Runs{{0, 9}, {2, 3}} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
}

// Gestures leave ranges that overlap or touch (a Shift+click range and a
// Ctrl+click row inside it); every row counts once, in order.
void BlockListTest::selectionRunsMergeOverlapsAndCount() {
    QFETCH(Runs, selected);
    QFETCH(QList<int>, rows);
    ShownList list(20, 20);
    QItemSelection selection;
    for (const auto& [first, last] : selected) {
        // Merging in the model would hide the overlaps: the ranges go in
        // as they are.
        selection.append(
            QItemSelectionRange(list.model.index(first, 0), list.model.index(last, 2)));
    }
    // The selection model does not know the view's selection mode, so several ranges can be set
    // whatever the view lets a user select.
    list.view.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const SelectedRowSpans spans(list.view.selectionModel());
    QCOMPARE(spans.Rows(), rows);
    QCOMPARE(spans.Count(), rows.size());
    for (int index = 0; index < rows.size(); ++index) {
        QCOMPARE(spans.RowAt(index), rows[index]);
    }
    // An index just past the end and a negative one both give -1, and a missing selection model
    // counts as an empty selection.
    QCOMPARE(spans.RowAt(static_cast<int>(rows.size())), -1);
    QCOMPARE(spans.RowAt(-1), -1);
    QCOMPARE(SelectedRowSpans(nullptr).Count(), 0);
}

// A screen reader's selection of a table: the cells of the selected rows,
// the n-th of them found by rows, a cell's row added or taken out, every row
// and none; a selection of every row of a large list is counted from its
// one range.
void BlockListTest::assistiveTechnologyReadsAndChangesTheSelectionByCells() {
    ShownList list(50, 50);
    BlockListView& view = list.view;
    // The static_cast relies on the interface registered for this view being a
    // BlockListAccessible; the check for null below cannot tell one type from another.
    auto* table = static_cast<BlockListAccessible*>(QAccessible::queryAccessibleInterface(&view));
    QVERIFY(table != nullptr);
#ifdef KORVEX_ACCESSIBLE_SELECTION
    // Checked only where the macro is defined. The selection methods below are called on the class
    // itself, so they are tested in either case.
    QVERIFY(table->selectionInterface() != nullptr);
#endif
    QAccessibleTableInterface* cells = table->tableInterface();
    // One row at a time: nothing to select all of.
    QVERIFY(!table->SelectAllRows());

    // As in the main window, where several rows may be taken: a row selected
    // through the table is added to the others, as Ctrl+click adds it.
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.clearSelection();
    // Any cell stands for its whole row: one cell from column 1 and one from column 0 select two
    // rows, which makes 6 cells.
    QVERIFY(table->SelectRowOf(cells->cellAt(3, 1), true));
    QVERIFY(table->SelectRowOf(cells->cellAt(10, 0), true));
    QCOMPARE(cells->selectedRows(), (QList<int>{3, 10}));
    QCOMPARE(cells->selectedCellCount(), 6);
    QCOMPARE(table->SelectedCell(0), cells->cellAt(3, 0));
    QCOMPARE(table->SelectedCell(2), cells->cellAt(3, 2));
    // Cell n of the selection is column n % 3 of the selected row n / 3: cell 4 is column 1 of the
    // second selected row, row 10. Cell 6 is the first past the end.
    QCOMPARE(table->SelectedCell(4), cells->cellAt(10, 1));
    QVERIFY(table->SelectedCell(6) == nullptr);
    QVERIFY(table->SelectedCell(-1) == nullptr);
    QCOMPARE(cells->selectedCells().size(), 6);
    QVERIFY(table->IsCellSelected(cells->cellAt(10, 2)));
    QVERIFY(!table->IsCellSelected(cells->cellAt(4, 0)));
    // Only this table's cells count: not a header, not the table itself.
    QVERIFY(!table->IsCellSelected(table->HeaderCell(0)));
    QVERIFY(!table->SelectRowOf(table, true));
    QVERIFY(!table->SelectRowOf(nullptr, true));

    // False as the second argument takes the row out. Doing so again changes nothing and returns
    // false.
    QVERIFY(table->SelectRowOf(cells->cellAt(3, 2), false));
    QCOMPARE(cells->selectedRows(), QList<int>{10});
    QVERIFY(!table->SelectRowOf(cells->cellAt(3, 2), false));

    QVERIFY(table->SelectAllRows());
    QCOMPARE(cells->selectedRowCount(), 50);
    // 50 rows give cells 0 to 149, and 149 = 49 * 3 + 2 is the last column of the last row.
    QCOMPARE(table->SelectedCell(149), cells->cellAt(49, 2));
    QVERIFY(table->ClearSelection());
    QCOMPARE(cells->selectedRowCount(), 0);
    QVERIFY(table->SelectedCell(0) == nullptr);

    // 200,000 rows selected at once, read from the far end.
    ShownList large(200000, 200000);
    // Must come before SelectAllRows, which refuses while only one row at a time may be selected.
    large.view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* many =
        static_cast<BlockListAccessible*>(QAccessible::queryAccessibleInterface(&large.view));
    QVERIFY(many->SelectAllRows());
    QCOMPARE(many->selectedRowCount(), 200000);
    QCOMPARE(many->selectedCellCount(), 600000);
    // 599997 = 199999 * 3, the name cell of the last row, whose block number is 200000.
    QCOMPARE(many->SelectedCell(599997)->text(QAccessible::Name), QStringLiteral("row200000.dat"));
}

// Supplies main, which runs the class with a Qt application. The moc file is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(BlockListTest)
#include "BlockListTest.moc"
