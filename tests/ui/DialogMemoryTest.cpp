// Memory across repeated showings of the real dialogs and windows: a user who
// keeps the program open all day opens the save dialog, the folder dialog,
// the questions and the viewers again and again, and a showing must leave
// nothing behind once it is closed. Each case shows one of them a few
// hundred times after a warm-up and compares the resident size before and
// after (what the allocator holds free given back first).
//
// Measured on the offscreen platform: a new file dialog at every request grew
// the process by about 16 kB a showing (the style's icons of every dialog
// stayed in Qt's pixmap cache); a kept one by about 2.5 kB as long as its
// column header left a pixmap in that cache at every paint; now the growth
// is the allocator's noise, about the same after 200 showings as after 1000.

#include "Child.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "TempDir.h"

#include "settings/Settings.h"
#include "ui/dialogs/QtPrompts.h"
#include "ui/list/BlockListModel.h"
#include "ui/list/BlockListView.h"
#include "ui/windows/frmFind.h"
#include "ui/windows/frmHex.h"
#include "ui/windows/frmMain.h"
#include "ui/windows/frmText.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>
#include <unistd.h>

using namespace korvex;
using korvex::test::Child;
using korvex::test::ModelOf;

namespace {

constexpr int WarmUp = 20;
constexpr int Rounds = 200;
// The save dialog's case shows it more often: what a kept dialog left at
// every showing before the header and focus fixes, about 2.5 kB, comes to
// 1 MB over these.
constexpr int SaveRounds = 400;
// Clearly below what a showing cost (about 16 kB with a new dialog each
// time, 2.5 kB with a kept one as Qt leaves it), clearly above the 100 to
// 260 kB the allocator's noise came to, which does not grow with the number
// of showings.
constexpr long Bound = 512 * 1024;

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The resident size of the process, with what the allocator holds free
// given back first.
long ResidentBytes() {
    Settle();
    malloc_trim(0);
    long size = 0;
    long resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld %ld", &size, &resident) != 2) {
        qFatal("cannot read /proc/self/statm");
    }
    std::fclose(statm);
    return resident * sysconf(_SC_PAGESIZE);
}

// How much the resident size grows over Rounds runs of cycle, after WarmUp
// runs that fill what is made once (the kept dialogs, caches, fonts).
long Growth(const std::function<void()>& cycle, int rounds = Rounds) {
    for (int i = 0; i < WarmUp; ++i) {
        cycle();
    }
    const long before = ResidentBytes();
    for (int i = 0; i < rounds; ++i) {
        cycle();
    }
    const long growth = ResidentBytes() - before;
    qInfo("%d showings: %+ld bytes, %+ld a showing", rounds, growth, growth / rounds);
    return growth;
}

QByteArray GrowthText(long growth, int rounds = Rounds) {
    return QByteArray::number(static_cast<qlonglong>(growth)) + " bytes over " +
           QByteArray::number(rounds) + " showings, more than " +
           QByteArray::number(static_cast<qlonglong>(Bound));
}

// Waits until the window is on screen and painted, as the user sees it
// before answering it.
void UntilPainted(QWidget* window) {
    if (!QTest::qWaitForWindowExposed(window)) {
        qFatal("%s was not exposed", qPrintable(window->objectName()));
    }
    QTest::qWait(5);
}

// Acts on the next modal dialog of type T once it is on screen; it is
// expected to open while the caller waits in it.
template <typename T>
void WhenModal(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        UntilPainted(dialog);
        act(dialog);
    });
    timer->start();
}

void PressEscape(QWidget* dialog) {
    QTest::keyClick(dialog, Qt::Key_Escape);
}

// A main window with the real dialogs over a loaded archive; row 1, a
// sprite, selected.
struct RealWindow {
    RealWindow() {
        ArchiveBuilder builder;
        builder.Add("intro.txt", "hello\r\nworld\r\n")
            .Add("hero.spr", "sprite")
            .Add("music.aud", "aud");
        const std::string archive = dir.File("game.cfs");
        if (!builder.WriteTo(archive)) {
            qFatal("cannot write a test archive");
        }
        settings.OutputDir = dir.Path();
        settings.BufferSize = 2048;
        settings.ArchivePaths = {archive};
        window = std::make_unique<frmMain>(settings, prompts);
        window->show();
        UntilPainted(window.get());
        QTest::mouseClick(Child<QPushButton>(*window, "cmdGo"), Qt::LeftButton);
        Select(1);
    }
    ~RealWindow() {
        window->close();
        window.reset();
        Settle();
    }
    void Select(int row) {
        Child<BlockListView>(*window, "lstFiles")->setCurrentIndex(ModelOf(*window)->index(row, 0));
    }

    test::TempDir dir;
    Settings settings;
    QtPrompts prompts;
    std::unique_ptr<frmMain> window;
};

} // namespace

class DialogMemoryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void saveDialogCancelled();
    void replaceQuestionAnsweredNo();
    void folderDialogCancelled();
    void existingFilesQuestionCancelled();
    void viewersOpenedAndClosed_data();
    void viewersOpenedAndClosed();
};

void DialogMemoryTest::initTestCase() {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine, so the resident
    // size grows with every allocation and tells nothing of what is kept.
    QSKIP("the resident size is not measured under AddressSanitizer");
#endif
}

void DialogMemoryTest::saveDialogCancelled() {
    RealWindow w;
    const long growth = Growth(
        [&] {
            WhenModal<QFileDialog>(PressEscape);
            w.window->mnuExtract_Click();
        },
        SaveRounds);
    QVERIFY2(growth < Bound, GrowthText(growth, SaveRounds));
}

void DialogMemoryTest::replaceQuestionAnsweredNo() {
    // The preset file exists: the question, No, and the save dialog again,
    // cancelled. Nothing is extracted, so the log stays as it is.
    RealWindow w;
    QVERIFY(WriteFile(w.dir.File("hero.spr"), "old"));
    int questions = 0;
    const long growth = Growth([&] {
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            WhenModal<QMessageBox>([&](QMessageBox* box) {
                ++questions;
                WhenModal<QFileDialog>(PressEscape);
                box->button(QMessageBox::No)->click();
            });
            QMetaObject::invokeMethod(dialog, "accept");
        });
        w.window->mnuExtract_Click();
    });
    QCOMPARE(questions, WarmUp + Rounds);
    QCOMPARE(ReadFile(w.dir.File("hero.spr")).value_or(""), std::string("old"));
    QVERIFY2(growth < Bound, GrowthText(growth));
}

void DialogMemoryTest::folderDialogCancelled() {
    RealWindow w;
    const long growth = Growth([&] {
        WhenModal<QFileDialog>(PressEscape);
        w.window->mnuExtractAll_Click();
    });
    QVERIFY2(growth < Bound, GrowthText(growth));
}

void DialogMemoryTest::existingFilesQuestionCancelled() {
    // The output folder chosen as it opens already holds a block's file: the
    // question of what to do with it, cancelled with Escape.
    RealWindow w;
    QVERIFY(WriteFile(w.dir.File("intro.txt"), "old"));
    int questions = 0;
    const long growth = Growth([&] {
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            WhenModal<QMessageBox>([&](QMessageBox* box) {
                ++questions;
                PressEscape(box);
            });
            QMetaObject::invokeMethod(dialog, "accept");
        });
        w.window->mnuExtractAll_Click();
    });
    QCOMPARE(questions, WarmUp + Rounds);
    QCOMPARE(ReadFile(w.dir.File("intro.txt")).value_or(""), std::string("old"));
    QVERIFY2(growth < Bound, GrowthText(growth));
}

void DialogMemoryTest::viewersOpenedAndClosed_data() {
    QTest::addColumn<int>("window"); // 0 text, 1 hex, 2 find
    QTest::newRow("frmText") << 0;
    QTest::newRow("frmHex") << 1;
    QTest::newRow("frmFind") << 2;
}

void DialogMemoryTest::viewersOpenedAndClosed() {
    QFETCH(int, window);
    RealWindow w;
    w.Select(0); // the text block
    w.window->SetViewEnabled(true);
    const std::function<QWidget*()> open[] = {
        [&]() -> QWidget* {
            w.window->mnuView_Click();
            return w.window->Viewer();
        },
        [&]() -> QWidget* {
            w.window->mnuViewHex_Click();
            return w.window->HexViewer();
        },
        [&]() -> QWidget* {
            w.window->ShowFind();
            return w.window->Finder();
        },
    };
    const long growth = Growth([&] {
        QWidget* shown = open[window]();
        if (shown == nullptr) {
            qFatal("the window did not open");
        }
        UntilPainted(shown);
        PressEscape(shown);
        Settle();
        // The viewers are deleted on close, the find window is hidden.
        const bool closed = window == 2
                                ? !w.window->Finder()->isVisible()
                                : w.window->Viewer() == nullptr && w.window->HexViewer() == nullptr;
        if (!closed) {
            qFatal("Escape did not close the window");
        }
    });
    QVERIFY2(growth < Bound, GrowthText(growth));
}

QTEST_MAIN(DialogMemoryTest)
#include "DialogMemoryTest.moc"
