#include "ui/list/Icons.h"

#include <QGuiApplication>
#include <QImage>
#include <QTest>

using namespace korvex;

// The program's icon is the icon theme's PNGs, embedded in the program.
class ProgramIconTest : public QObject {
    Q_OBJECT
private slots:
    void holdsEveryThemeSize();
    void eachSizeIsTheThemeFile_data();
    void eachSizeIsTheThemeFile();
};

void ProgramIconTest::holdsEveryThemeSize() {
    const QList<QSize> sizes = Icons::Program().availableSizes();
    QCOMPARE(sizes, (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
}

void ProgramIconTest::eachSizeIsTheThemeFile_data() {
    QTest::addColumn<int>("size");
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        QTest::addRow("%d px", size) << size;
    }
}

void ProgramIconTest::eachSizeIsTheThemeFile() {
    QFETCH(int, size);
    const QString file = QStringLiteral(KORVEX_ICON_THEME_DIR "/%1x%1/apps/korvex.png").arg(size);
    // Compared premultiplied, as a pixmap holds its pixels.
    const QImage theme = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY2(!theme.isNull(), qPrintable(file));
    // The device pixel ratio of the offscreen screen is 1, so a pixmap of
    // the size asked for comes straight from the file of that size.
    const QImage shown = Icons::Program()
                             .pixmap(QSize(size, size))
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shown.size(), QSize(size, size));
    QVERIFY(shown == theme);
    // Something is drawn: the bottom edge of the chest, 29 units down.
    QVERIFY(theme.pixelColor(size / 2, size * 29 / 32).alpha() > 0);
}

QTEST_MAIN(ProgramIconTest)
#include "ProgramIconTest.moc"
