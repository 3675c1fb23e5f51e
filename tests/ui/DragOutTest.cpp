// Blocks dragged out of the list: the drag's list of files is offered at
// once, the files are written (with the batch's names and bytes) only when a
// drop target asks for the list, a drag that would not fit is refused, a
// cancel gives nothing, and the private folder goes with everything in it.

#include "ArchiveBuilder.h"
#include "FakeScreen.h"
#include "FileBytes.h"
#include "Recipes.h"
#include "TempDir.h"
#include "TmpfsMount.h"

#include "format/BlockTables.h"
#include "ui/commands/BlockFiles.h"
#include "ui/commands/DragOut.h"

#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

using namespace korvex;
using korvex::test::FakeScreen;
using korvex::test::TempDir;

namespace {

namespace fs = std::filesystem;

// The names go into a set, so the order in which the file system lists them does not matter. The
// iterator throws when the folder is missing, so an empty result also proves that the folder is
// there.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The runtime folder of the test: the drags' private folder goes inside it.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const std::string& path) {
        // The pointer from getenv may not outlive the setenv below, so the old value is copied
        // into old_ first. had_ keeps an unset variable apart from an empty one.
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        had_ = old != nullptr;
        if (had_) {
            old_ = old;
        }
        ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (had_) {
            ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }

private:
    bool had_ = false;
    std::string old_;
};

// An archive loaded into tables, a screen and a drag-out on them.
struct Drag {
    explicit Drag(const ArchiveBuilder& builder, const std::string& runtime) : runtime_(runtime) {
        archive = dir.File("game.cfs");
        builder.WriteTo(archive, &layout);
        bytes = korvex::ReadFile(archive).value_or("");
        // The load logs to a FakeScreen of its own, so the log of screen starts empty and the
        // tests can count its entries from zero.
        loaded = FakeScreen().LoadAndLog(archive, tables).IsDone();
        // The last argument runs the work at once in the calling thread, so the files can be
        // checked as soon as the call that asked for them returns.
        out = std::make_unique<DragOut>(tables, 1000, screen,
                                        [](const std::function<void()>& work) { work(); });
    }
    // Block numbers count from 1 while the layout's lists count from 0, so block 1 is read at
    // index 0. The end offset is exclusive: the length is end minus start.
    std::string Block(int block) const {
        const auto start = static_cast<std::size_t>(layout.dataStarts[block - 1]);
        const auto end = static_cast<std::size_t>(layout.dataEnds[block - 1]);
        return bytes.substr(start, end - start);
    }

    // The order of the members matters. The variable is set before out is made, and out, declared
    // last, is destroyed first, while the tables, the screen and the variable are still in place.
    RuntimeFolder runtime_;
    TempDir dir;
    std::string archive;
    std::string bytes;
    ArchiveBuilder::Layout layout;
    BlockTables tables;
    bool loaded = false;
    FakeScreen screen;
    std::unique_ptr<DragOut> out;
};

} // namespace

class DragOutTest : public QObject {
    Q_OBJECT
private slots:
    void theFilesAreWrittenWhenTheDropTargetAsksAndOnce();
    void aDragThatWouldNotFitIsRefusedBeforeItStarts();
    void aCancelledDragGivesNothing();
    void thePrivateFolderGoesWithEverythingInItAndNothingElse();
};

void DragOutTest::theFilesAreWrittenWhenTheDropTargetAsksAndOnce() {
    TempDir runtime;
    // Blocks 1 and 3 share a name and block 2 has a path in its name, so the drag has to make the
    // names unique and plain. Block 4 stays out of the drag.
    Drag d(ArchiveBuilder()
               .Add("music.aud", std::string(2500, 'm'))
               .Add("../up.spr", "climbs")
               .Add("music.aud", "second")
               .Add("left.txt", "not dragged"),
           runtime.Path());
    QVERIFY(d.loaded);
    // The blocks are asked for as 3, 1, 2, but the list below comes in block order, which also
    // decides that block 1 keeps music.aud and block 3 gets the number (2).
    std::unique_ptr<BlockFiles> files(d.out->Prepare({3, 1, 2}));
    QVERIFY(files != nullptr);
    QVERIFY(files->hasFormat(QStringLiteral("text/uri-list")));
    // Nothing is written before the drop target asks.
    const std::string folder = d.out->Folder().toStdString() + "/1";
    QVERIFY(fs::is_directory(folder));
    QVERIFY(Names(folder).empty());
    QVERIFY(d.screen.log.empty());

    const QByteArray list = files->data(QStringLiteral("text/uri-list"));
    const QList<QUrl> urls = files->urls();
    QCOMPARE(urls.size(), 3);
    QStringList expected;
    for (const char* name : {"music.aud", ".._up.spr", "music (2).aud"}) {
        expected.append(QString::fromStdString(folder + "/" + name));
    }
    QStringList got;
    for (const QUrl& url : urls) {
        got.append(url.toLocalFile());
    }
    QCOMPARE(got, expected);
    QVERIFY(list.endsWith("\r\n"));
    // The list closes its last line too: three files give three line ends, not two.
    QCOMPARE(list.count("\r\n"), 3);
    QCOMPARE(korvex::ReadFile(folder + "/music.aud").value_or(""), d.Block(1));
    QCOMPARE(korvex::ReadFile(folder + "/.._up.spr").value_or(""), d.Block(2));
    QCOMPARE(korvex::ReadFile(folder + "/music (2).aud").value_or(""), d.Block(3));
    QCOMPARE(Names(folder).size(), std::size_t(3));
    QCOMPARE(d.screen.log.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(d.screen.log[0]).startsWith(QStringLiteral("--- Done")));
    // Asked again (formats, a second request of the drop), nothing is
    // written again.
    QCOMPARE(files->urls(), urls);
    QCOMPARE(d.screen.log.size(), std::size_t(1));

    // The next drag gets a folder of its own.
    std::unique_ptr<BlockFiles> second(d.out->Prepare({1}));
    QVERIFY(second != nullptr);
    // The first drag used folder 1 and this one uses 2, so the name music.aud is free again and
    // gets no number.
    QCOMPARE(second->urls().value(0).toLocalFile(),
             QString::fromStdString(d.out->Folder().toStdString() + "/2/music.aud"));
}

void DragOutTest::aDragThatWouldNotFitIsRefusedBeforeItStarts() {
    korvex::test::TmpfsMount disk("size=2m");
    if (!disk.Mounted()) {
        QSKIP(disk.Why().c_str());
    }
    // Entries that share one megabyte: eight of them ask for 8 MiB.
    Drag d(korvex::test::Recipes::SharedBlock("big.bin", 1 << 20, 8), disk.Path());
    QVERIFY(d.loaded);
    std::vector<int32_t> all;
    for (int32_t block = 1; block <= 8; ++block) {
        all.push_back(block);
    }
    // Eight times 1 MiB does not fit into 2 MiB, so Prepare itself returns null and logs the
    // reason, before there is an object that a drop target could ask.
    QVERIFY(d.out->Prepare(all) == nullptr);
    QCOMPARE(d.screen.log.size(), std::size_t(1));
    const QString entry = QString::fromStdString(d.screen.log[0]);
    QVERIFY2(entry.startsWith(QStringLiteral("--- Error --------------\r\nThe blocks to extract")),
             qPrintable(entry));
    QVERIFY2(entry.endsWith(QStringLiteral("nothing was written.")), qPrintable(entry));
    // The refused drag has already taken folder 1, which stays behind empty.
    QVERIFY(Names(d.out->Folder().toStdString() + "/1").empty());
    // One block fits.
    std::unique_ptr<BlockFiles> one(d.out->Prepare({1}));
    QVERIFY(one != nullptr);
    QCOMPARE(one->urls().size(), 1);
}

void DragOutTest::aCancelledDragGivesNothing() {
    TempDir runtime;
    Drag d(ArchiveBuilder().Add("a.aud", std::string(5000, 'a')).Add("b.aud", "b"), runtime.Path());
    QVERIFY(d.loaded);
    // The flag is set at the second pass and stays set in later passes, because the or keeps its
    // old value.
    d.screen.onEvents = [](FakeScreen& s, int pass) { s.cancelled = s.cancelled || pass == 2; };
    std::unique_ptr<BlockFiles> files(d.out->Prepare({1, 2}));
    QVERIFY(files != nullptr);
    QVERIFY(files->urls().isEmpty());
    // This second request must not start the batch again: an aborted result is kept as well, and
    // the log still has one entry.
    QVERIFY(files->data(QStringLiteral("text/uri-list")).isEmpty());
    QCOMPARE(d.screen.log.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(d.screen.log[0]).contains(QStringLiteral("aborted by user")));
    QVERIFY(Names(d.out->Folder().toStdString() + "/1").empty());
}

void DragOutTest::thePrivateFolderGoesWithEverythingInItAndNothingElse() {
    TempDir runtime;
    const std::string outside = runtime.File("outside.txt");
    QVERIFY(korvex::WriteFile(outside, "stays"));
    std::string folder;
    {
        Drag d(ArchiveBuilder().Add("a.aud", "aaa"), runtime.Path());
        QVERIFY(d.loaded);
        std::unique_ptr<BlockFiles> files(d.out->Prepare({1}));
        QCOMPARE(files->urls().size(), 1);
        folder = d.out->Folder().toStdString();
        QCOMPARE(fs::path(folder).parent_path().string(), runtime.Path());
        struct stat status {};
        QCOMPARE(::stat(folder.c_str(), &status), 0);
        // The mask drops the file type bits from st_mode; what remains must be access for the
        // owner alone.
        QCOMPARE(status.st_mode & 0777, 0700u);
        // A link someone put into the folder is removed, not followed.
        fs::create_symlink(runtime.Path(), folder + "/1/link");
    }
    QVERIFY(!fs::exists(folder));
    // The link in folder 1 led to the runtime folder, which holds outside.txt; deleting through
    // the link would have taken this file too.
    QCOMPARE(korvex::ReadFile(outside).value_or(""), std::string("stays"));
    QVERIFY(fs::exists(runtime.Path()));
}

QTEST_MAIN(DragOutTest)
#include "DragOutTest.moc"
