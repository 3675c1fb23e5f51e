#include "GuiFixture.h"

#include "ui/BlockListModel.h"
#include "ui/BlockListView.h"
#include "ui/Icons.h"
#include "ui/PercentLabel.h"
#include "ui/ProgressBar.h"
#include "ui/Twips.h"
#include "ui/frmProcess.h"
#include "ui/frmText.h"

#include <QAction>
#include <QFileInfo>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace korvex;
using korvex::test::ArchiveBuilder;
using korvex::test::GuiFixture;

namespace {

ArchiveBuilder KindsArchive() {
    ArchiveBuilder builder;
    builder.Add("notes.txt", "some text\r\n")
        .Add("README.TXT", std::string(1024, 'r'))
        .Add("level1.ldf", std::string(1025, 'l'))
        .Add("music.aud", std::string(1049, 'a'))
        .Add("hero.spr", std::string(1536, 's'))
        .Add("caf\xE9.pal", std::string(768, 'p'));
    ArchiveBuilder::Block video;
    video.name = "intro.smk";
    video.generatedSize = 1048577;
    builder.Add(video);
    builder.Add("empty.dat", "");
    return builder;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void windowLooksAsLaidOut();
    void tabOrderStartsAtGo();
    void goLoadsRowsWithIconsNumbersAndSizes();
    void popupStates_data();
    void popupStates();
    void noPopupForLeftClickOrEmptyList();
    void keyboardOpensThePopupAtTheRow();
    void failedLoadsLogAndDisableTheMenu();
    void logKeepsEveryEntryInOrder();
    void progressWindow();
    void cancelDuringALoad();
    void commandsAreOffWhileALoadRuns();
    void closingDuringALoadCancelsItAndThenCloses();
    void cancelDuringAnExtraction();
    void keyboardAloneExtractsAndViews();
    void hundredThousandBlocksLoadWithTheLastSelected();
    void unloadClosesTheOtherWindowsAndErasesTheTables();
};

void MainWindowTest::windowLooksAsLaidOut() {
    GuiFixture f;
    frmMain& w = f.OpenWindow({"first.cfs", "second.cfs"});
    QCOMPARE(w.windowTitle(), QStringLiteral("Korvex v1.1 - by Tavrin"));
    QCOMPARE(w.size(), Twips::Size(6495, 4980));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    const Qt::WindowFlags flags = w.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.windowIcon().cacheKey(), Icons::Program().cacheKey());

    QCOMPARE(w.cbbPath->geometry(), Twips::Rect(75, 75, 5160, 345));
    QCOMPARE(w.cmdGo->geometry(), Twips::Rect(5325, 60, 1095, 375));
    QCOMPARE(w.lstFiles->geometry(), Twips::Rect(60, 495, 6375, 2670));
    QCOMPARE(w.txtLog->geometry(), Twips::Rect(75, 3240, 6360, 1680));
    if (Twips::Dpi() == 96.0) {
        QCOMPARE(w.size(), QSize(433, 332));
        QCOMPARE(w.cmdGo->geometry(), QRect(355, 4, 73, 25));
    }

    QCOMPARE(w.cmdGo->text(), QStringLiteral("Go"));
    QVERIFY(!w.cbbPath->isEditable());
    QCOMPARE(w.cbbPath->count(), 2);
    QCOMPARE(w.cbbPath->itemText(0), QStringLiteral("first.cfs"));
    QCOMPARE(w.cbbPath->itemText(1), QStringLiteral("second.cfs"));
    QCOMPARE(w.cbbPath->currentIndex(), 0);
    QVERIFY(w.cbbPath->font().families().contains(QStringLiteral("Courier New")));
    QCOMPARE(w.cbbPath->font().pointSizeF(), 9.0);
    QCOMPARE(w.txtLog->font().pointSizeF(), 9.0);
    QVERIFY(w.lstFiles->font().families().contains(QStringLiteral("MS Sans Serif")));
    QCOMPARE(w.lstFiles->font().pointSizeF(), 8.25);

    QVERIFY(w.txtLog->isReadOnly());
    QVERIFY(w.txtLog->toPlainText().isEmpty());
    QCOMPARE(w.txtLog->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    QHeaderView* header = w.lstFiles->header();
    QCOMPARE(w.Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Filename"));
    QCOMPARE(header->sectionSize(0), Twips::ToPixels(3960));
    QCOMPARE(header->sectionSize(1), Twips::ToPixels(585));
    QCOMPARE(header->sectionSize(2), Twips::ToPixels(1500));
    QVERIFY(header->defaultAlignment() & Qt::AlignLeft);

    QCOMPARE(w.mnuExtract->text(), QStringLiteral("Extract block to file..."));
    QCOMPARE(w.mnuView->text(), QStringLiteral("View block as text..."));
    QVERIFY(!w.mnuExtract->isEnabled());
    QVERIFY(!w.mnuView->isEnabled());

    // Centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(qAbs(w.frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(w.frameGeometry().center().y() - screen.center().y()) <= 1);
}

void MainWindowTest::tabOrderStartsAtGo() {
    GuiFixture f;
    frmMain& w = f.OpenWindow({"a.cfs"});
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), w.cmdGo);
    const QList<QWidget*> expected = {w.lstFiles, w.txtLog, w.cbbPath, w.cmdGo};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void MainWindowTest::goLoadsRowsWithIconsNumbersAndSizes() {
    GuiFixture f;
    const std::string path = f.WriteArchive("kinds.cfs", KindsArchive());
    frmMain& w = f.OpenWindow({path});
    f.ClickGo();

    struct Expected {
        QString name;
        QString size;
        int icon;
    };
    const QList<Expected> rows = {
        {"notes.txt", "11 bytes", 6},  {"README.TXT", "1024 bytes", 6},
        {"level1.ldf", "1 kb", 6},     {"music.aud", "1.02 kb", 2},
        {"hero.spr", "1.5 kb", 5},     {QStringLiteral("caf\u00E9.pal"), "768 bytes", 3},
        {"intro.smk", "1 mb", 4},      {"empty.dat", "0 bytes", 1}};
    BlockListModel* model = w.Model();
    QCOMPARE(model->rowCount(), rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        QCOMPARE(model->data(model->index(row, 0)).toString(), rows[row].name);
        QCOMPARE(model->data(model->index(row, 1)).toString(), QString::number(row + 1));
        QCOMPARE(model->data(model->index(row, 2)).toString(), rows[row].size);
        QCOMPARE(model->data(model->index(row, 0), BlockListModel::IconNumberRole).toInt(),
                 rows[row].icon);
        const QIcon icon = qvariant_cast<QIcon>(model->data(model->index(row, 0), Qt::DecorationRole));
        QCOMPARE(icon.cacheKey(), Icons::Page(static_cast<Icons::Kind>(rows[row].icon)).cacheKey());
    }
    const QModelIndexList selected = w.lstFiles->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), rows.size() - 1);
    QCOMPARE(f.LogText(), QStringLiteral("--- File info loaded ---\n8 blocks\n"));
    QVERIFY(w.mnuExtract->isEnabled());
    QVERIFY(!w.mnuView->isEnabled());
    QVERIFY(!w.Process()->isVisible());
    QCOMPARE(w.Process()->labProcess->text(), QStringLiteral("100%"));
    QCOMPARE(w.focusWidget(), w.lstFiles);
    QVERIFY(w.cmdGo->isEnabled());
}

void MainWindowTest::popupStates_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("viewEnabled");
    QTest::newRow("txt") << 0 << true;
    QTest::newRow("TXT") << 1 << true;
    QTest::newRow("ldf") << 2 << true;
    QTest::newRow("aud") << 3 << false;
    QTest::newRow("spr") << 4 << false;
}

void MainWindowTest::popupStates() {
    QFETCH(int, row);
    QFETCH(bool, viewEnabled);
    GuiFixture f;
    const std::string path = f.WriteArchive("kinds.cfs", KindsArchive());
    frmMain& w = f.OpenWindow({path});
    f.ClickGo();
    // A view-enabled row first, so a stale state would show.
    QVERIFY(f.RightClickRow(viewEnabled ? 3 : 0));
    f.ClosePopup();
    QVERIFY(f.RightClickRow(row));
    QCOMPARE(w.lstFiles->selectionModel()->selectedRows().first().row(), row);
    QCOMPARE(w.mnuView->isEnabled(), viewEnabled);
    QVERIFY(w.mnuExtract->isEnabled());
    // It opens at the pointer.
    const QModelIndex index = w.Model()->index(row, 0);
    const QPoint pointer =
        w.lstFiles->viewport()->mapToGlobal(w.lstFiles->visualRect(index).center());
    QCOMPARE(w.mnuMain->pos(), pointer);
    f.ClosePopup();
}

void MainWindowTest::noPopupForLeftClickOrEmptyList() {
    GuiFixture f;
    const std::string path = f.WriteArchive("kinds.cfs", KindsArchive());
    frmMain& w = f.OpenWindow({path});
    // Empty list: nothing happens.
    const QPoint somewhere(20, 20);
    QTest::mouseClick(w.lstFiles->viewport(), Qt::RightButton, Qt::NoModifier, somewhere);
    QVERIFY(!w.mnuMain->isVisible());
    QTest::keyClick(w.lstFiles, Qt::Key_Menu);
    QVERIFY(!w.mnuMain->isVisible());
    QVERIFY(f.LogText().isEmpty());

    f.ClickGo();
    const QPoint row = w.lstFiles->visualRect(w.Model()->index(0, 0)).center();
    QTest::mouseClick(w.lstFiles->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    QCOMPARE(w.lstFiles->selectionModel()->selectedRows().first().row(), 0);
    QVERIFY(!w.mnuMain->isVisible());
    QTest::mouseClick(w.lstFiles->viewport(), Qt::MiddleButton, Qt::NoModifier, row);
    QVERIFY(!w.mnuMain->isVisible());
}

void MainWindowTest::keyboardOpensThePopupAtTheRow() {
    GuiFixture f;
    const std::string path = f.WriteArchive("kinds.cfs", KindsArchive());
    frmMain& w = f.OpenWindow({path});
    f.ClickGo();
    w.lstFiles->setCurrentIndex(w.Model()->index(2, 0));
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        QTest::keyClick(w.lstFiles, key, modifiers);
        QVERIFY(w.mnuMain->isVisible());
        QVERIFY(w.mnuView->isEnabled()); // level1.ldf
        const QRect rowRect = w.lstFiles->visualRect(w.Model()->index(2, 0));
        const QPoint rowTop = w.lstFiles->viewport()->mapToGlobal(rowRect.topLeft());
        QCOMPARE(w.mnuMain->pos().y(), rowTop.y() + rowRect.height());
        QCOMPARE(w.mnuMain->activeAction(), w.mnuExtract);
        f.ClosePopup();
    }
    QTest::keyClick(w.lstFiles, Qt::Key_F10);
    QVERIFY(!w.mnuMain->isVisible());
}

void MainWindowTest::failedLoadsLogAndDisableTheMenu() {
    GuiFixture f;
    const std::string good = f.WriteArchive("good.cfs", KindsArchive());
    frmMain& w = f.OpenWindow({good, f.dir.File("missing.cfs")});
    f.ClickGo();
    QVERIFY(w.mnuExtract->isEnabled());
    w.cbbPath->setCurrentIndex(1);
    f.ClickGo();
    QCOMPARE(f.RowCount(), 0);
    QVERIFY(!w.mnuExtract->isEnabled());
    QVERIFY(!w.mnuView->isEnabled());
    QVERIFY(f.LogText().endsWith(QStringLiteral("--- Error --------------\nCannot open the archive \"") +
                                 QString::fromStdString(f.dir.File("missing.cfs")) +
                                 QStringLiteral("\": No such file or directory.\n")));

    GuiFixture none;
    frmMain& empty = none.OpenWindow({});
    QCOMPARE(empty.cbbPath->count(), 0);
    none.ClickGo();
    QCOMPARE(none.LogText(), QStringLiteral("--- Error --------------\nCannot open the archive "
                                            "\"\": No such file or directory.\n"));
}

void MainWindowTest::logKeepsEveryEntryInOrder() {
    GuiFixture f;
    const std::string a = f.WriteArchive("a.cfs", ArchiveBuilder().Add("one.txt", "1"));
    const std::string b =
        f.WriteArchive("b.cfs", ArchiveBuilder().Add("one.txt", "1").Add("two.txt", "2"));
    frmMain& w = f.OpenWindow({a, b, f.dir.File("none.cfs")});
    QString expected;
    for (int round = 0; round < 12; ++round) {
        w.cbbPath->setCurrentIndex(round % 3);
        f.ClickGo();
        if (round % 3 == 0) {
            expected += "--- File info loaded ---\n1 blocks\n";
        } else if (round % 3 == 1) {
            expected += "--- File info loaded ---\n2 blocks\n";
        } else {
            expected += "--- Error --------------\nCannot open the archive \"" +
                        QString::fromStdString(f.dir.File("none.cfs")) +
                        "\": No such file or directory.\n";
        }
        QCOMPARE(f.LogText(), expected);
        QVERIFY(w.txtLog->textCursor().atEnd());
    }
    QScrollBar* bar = w.txtLog->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
}

void MainWindowTest::progressWindow() {
    GuiFixture f;
    frmMain& w = f.OpenWindow({});
    frmProcess* p = w.Process();
    QCOMPARE(w.Process(), p);
    QCOMPARE(p->windowTitle(), QStringLiteral("Processing"));
    QCOMPARE(p->size(), Twips::Size(4605, 900));
    QCOMPARE(p->minimumSize(), p->maximumSize());
    const Qt::WindowFlags flags = p->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool); // no task-bar entry
    QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint)));
    QCOMPARE(p->pgbProcess->geometry(), Twips::Rect(75, 75, 3885, 300));
    QCOMPARE(p->labProcess->geometry(), Twips::Rect(4050, 135, 495, 255));
    QCOMPARE(p->cmdCancel->geometry(), Twips::Rect(1755, 480, 1095, 375));
    QCOMPARE(p->pgbProcess->minimum(), 0);
    QCOMPARE(p->pgbProcess->maximum(), 100);
    QCOMPARE(p->labProcess->text(), QStringLiteral("100%"));
    QVERIFY(p->labProcess->alignment() & Qt::AlignHCenter);
    QCOMPARE(p->cmdCancel->text(), QStringLiteral("Cancel"));

    struct Bar {
        int percent;
        const char* text;
    };
    for (const Bar bar : {Bar{0, "0%"}, Bar{7, "7%"}, Bar{100, "100%"}, Bar{41, "41%"}}) {
        p->SetBar(static_cast<uint8_t>(bar.percent));
        QCOMPARE(p->pgbProcess->value(), static_cast<float>(bar.percent));
        QCOMPARE(p->labProcess->text(), QString::fromLatin1(bar.text));
    }

    p->ShowProgress();
    QVERIFY(QTest::qWaitForWindowExposed(p));
    QCOMPARE(p->frameGeometry().center(), w.frameGeometry().center());
    QCOMPARE(QApplication::focusWidget(), p->cmdCancel);
    // The window manager cannot close it; Cancel only sets the flag.
    p->close();
    QVERIFY(p->isVisible());
    w.Cancelled = false;
    QTest::mouseClick(p->cmdCancel, Qt::LeftButton);
    QTest::mouseClick(p->cmdCancel, Qt::LeftButton);
    QVERIFY(w.Cancelled);
    QVERIFY(p->isVisible());
    QCOMPARE(p->labProcess->text(), QStringLiteral("41%"));
    w.Cancelled = false;
    QTest::keyClick(p, Qt::Key_Escape);
    QVERIFY(w.Cancelled);
    p->hide();
}

namespace {

ArchiveBuilder ManyBlocks(int count) {
    ArchiveBuilder builder;
    for (int i = 1; i <= count; ++i) {
        builder.Add("block" + std::to_string(i) + ".spr", std::string(i % 50, 'x'));
    }
    return builder;
}

} // namespace

void MainWindowTest::cancelDuringALoad() {
    GuiFixture f;
    const std::string path = f.WriteArchive("many.cfs", ManyBlocks(3000));
    frmMain& w = f.OpenWindow({path});
    bool sawProgress = false;
    // Runs in the load's first event pass.
    QTimer::singleShot(0, &w, [&] {
        sawProgress = w.Process()->isVisible();
        QTest::mouseClick(w.Process()->cmdCancel, Qt::LeftButton);
    });
    f.ClickGo();
    QVERIFY(sawProgress);
    QCOMPARE(f.LogText(), QStringLiteral("--- Error --------------\nAction aborted by user.\n"));
    QVERIFY(f.RowCount() >= 1);
    QVERIFY(f.RowCount() < 3000);
    QVERIFY(!w.Process()->isVisible());
    QVERIFY(w.mnuExtract->isEnabled());
    QCOMPARE(w.lstFiles->selectionModel()->selectedRows().first().row(), f.RowCount() - 1);
}

void MainWindowTest::commandsAreOffWhileALoadRuns() {
    GuiFixture f;
    const std::string path = f.WriteArchive("many.cfs", ManyBlocks(2000));
    frmMain& w = f.OpenWindow({path});
    f.ClickGo(); // a first load, so the popup commands have something to act on
    f.prompts.dialogAnswers.push_back({SaveDialog::Outcome::Chosen, QString::fromStdString(f.dir.File("x.spr"))});
    bool goEnabled = true;
    bool pathsEnabled = true;
    bool extractEnabled = true;
    bool popupOpened = true;
    QTimer::singleShot(0, &w, [&] {
        goEnabled = w.cmdGo->isEnabled();
        pathsEnabled = w.cbbPath->isEnabled();
        extractEnabled = w.mnuExtract->isEnabled();
        // A second Go, a popup and the commands themselves do nothing now.
        w.cmdGo_Click();
        w.mnuExtract_Click();
        w.mnuView_Click();
        popupOpened = f.RightClickRow(0);
        QTest::mouseClick(w.Process()->cmdCancel, Qt::LeftButton);
    });
    f.ClickGo();
    QVERIFY(!goEnabled);
    QVERIFY(!pathsEnabled);
    QVERIFY(!extractEnabled);
    QVERIFY(!popupOpened);
    QCOMPARE(f.prompts.dialogsCreated, 0);
    QCOMPARE(f.LogText(), QStringLiteral("--- File info loaded ---\n2000 blocks\n--- Error "
                                         "--------------\nAction aborted by user.\n"));
    QVERIFY(w.cmdGo->isEnabled());
    QVERIFY(w.cbbPath->isEnabled());
    QVERIFY(w.mnuExtract->isEnabled());
}

void MainWindowTest::closingDuringALoadCancelsItAndThenCloses() {
    GuiFixture f;
    const std::string path = f.WriteArchive("many.cfs", ManyBlocks(3000));
    frmMain& w = f.OpenWindow({path});
    const int descriptors = test::OpenDescriptorCount();
    QTimer::singleShot(0, &w, [&] { w.close(); });
    f.ClickGo();
    QVERIFY(!w.isVisible());
    QCOMPARE(test::OpenDescriptorCount(), descriptors);
    QCOMPARE(f.RowCount(), 0); // the tables are erased
    QVERIFY(w.Tables().Entries.empty());
}

void MainWindowTest::cancelDuringAnExtraction() {
    GuiFixture f;
    ArchiveBuilder builder;
    ArchiveBuilder::Block big;
    big.name = "big.smk";
    big.generatedSize = 200000;
    builder.Add(big);
    const std::string path = f.WriteArchive("big.cfs", builder);
    f.settings.BufferSize = 1000;
    frmMain& w = f.OpenWindow({path});
    f.ClickGo();
    const QString output = QString::fromStdString(f.dir.File("out.smk"));
    f.prompts.dialogAnswers.push_back({SaveDialog::Outcome::Chosen, output});
    bool goEnabled = true;
    QTimer::singleShot(0, &w, [&] {
        goEnabled = w.cmdGo->isEnabled();
        QTest::mouseClick(w.Process()->cmdCancel, Qt::LeftButton);
    });
    QVERIFY(f.RightClickRow(0));
    w.mnuExtract->trigger();
    QVERIFY(!goEnabled);
    QVERIFY(f.LogText().endsWith(
        QStringLiteral("--- Error --------------\nExtraction was aborted by user.\n")));
    QCOMPARE(QFileInfo(output).size(), 1000); // the first piece only
    QVERIFY(!w.Process()->isVisible());
    QVERIFY(w.cmdGo->isEnabled());
}

void MainWindowTest::keyboardAloneExtractsAndViews() {
    GuiFixture f;
    const std::string path = f.WriteArchive("kinds.cfs", KindsArchive());
    frmMain& w = f.OpenWindow({path});
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), w.cmdGo);
    QTest::keyClick(w.cmdGo, Qt::Key_Space); // "Go"
    QCOMPARE(f.RowCount(), 8);
    QTRY_COMPARE(QApplication::focusWidget(), w.lstFiles);
    QTest::keyClick(w.lstFiles, Qt::Key_Home);
    QTest::keyClick(w.lstFiles, Qt::Key_Down); // README.TXT
    QCOMPARE(w.lstFiles->selectionModel()->selectedRows().first().row(), 1);

    // Extract: the menu key, Return on the first item.
    const QString output = QString::fromStdString(f.dir.File("readme-out.txt"));
    f.prompts.dialogAnswers.push_back({SaveDialog::Outcome::Chosen, output});
    QTest::keyClick(w.lstFiles, Qt::Key_Menu);
    QVERIFY(w.mnuMain->isVisible());
    QTest::keyClick(w.mnuMain, Qt::Key_Return);
    QTRY_VERIFY(f.LogText().contains("successfully extracted."));
    QCOMPARE(QFileInfo(output).size(), 1024);

    // View: the menu key, Down to the second item, Return.
    QTest::keyClick(w.lstFiles, Qt::Key_Menu);
    QVERIFY(w.mnuMain->isVisible());
    QTest::keyClick(w.mnuMain, Qt::Key_Down);
    QTest::keyClick(w.mnuMain, Qt::Key_Return);
    QTRY_VERIFY(w.Viewer() != nullptr);
    QCOMPARE(w.Viewer()->windowTitle(), QStringLiteral("Korvex v1.1 - README.TXT"));
    QCOMPARE(w.Viewer()->txtText->toPlainText(), QString(1024, 'r'));
}

void MainWindowTest::hundredThousandBlocksLoadWithTheLastSelected() {
    GuiFixture f;
    ArchiveBuilder builder;
    for (int i = 1; i <= 100000; ++i) {
        builder.Add("b" + std::to_string(i) + (i % 2 ? ".txt" : ".aud"), std::string(i % 7, 'z'));
    }
    const std::string path = f.WriteArchive("large.cfs", builder);
    frmMain& w = f.OpenWindow({path});
    f.ClickGo();
    QCOMPARE(f.LogText(), QStringLiteral("--- File info loaded ---\n100000 blocks\n"));
    BlockListModel* model = w.Model();
    QCOMPARE(model->rowCount(), 100000);
    for (const int row : {0, 1, 4999, 50000, 99998, 99999}) {
        QCOMPARE(model->data(model->index(row, 1)).toString(), QString::number(row + 1));
        QCOMPARE(model->data(model->index(row, 0)).toString(),
                 QStringLiteral("b%1.%2").arg(row + 1).arg(row % 2 ? "aud" : "txt"));
        QCOMPARE(model->data(model->index(row, 2)).toString(),
                 QStringLiteral("%1 bytes").arg((row + 1) % 7));
    }
    const QModelIndexList selected = w.lstFiles->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), 99999);
}

void MainWindowTest::unloadClosesTheOtherWindowsAndErasesTheTables() {
    GuiFixture f;
    const std::string path = f.WriteArchive("kinds.cfs", KindsArchive());
    frmMain& w = f.OpenWindow({path});
    f.ClickGo();
    QVERIFY(f.RightClickRow(0));
    w.mnuView->trigger();
    QPointer<frmText> viewer = w.Viewer();
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    QPointer<frmProcess> progress = w.Process();
    QVERIFY(w.close());
    GuiFixture::Settle();
    QVERIFY(!viewer);
    QVERIFY(!progress);
    QVERIFY(w.Tables().Entries.empty());
    QCOMPARE(f.RowCount(), 0);
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.begin(), windows.end(),
                         [](QWidget* widget) { return widget->isVisible(); }));
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
