/*
 * Paints the page icons in code and loads the program icon from embedded PNGs, both on first use.
 * KindOf turns a name into the number that Page takes; Page looks it up in a table filled by
 * DrawPage, which paints a mark for the kind on top of BlankPage. Both results are function-local
 * statics, built once and handed out by reference for the rest of the run. Pixmaps need a running
 * QGuiApplication, so the first call has to come after it exists.
 */
#include "ui/list/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

// The program icon's PNGs are embedded from the icon theme's files; a static
// library's resources are registered by hand, outside any namespace.
static void InitProgramIconResource() {
    Q_INIT_RESOURCE(ProgramIcon);
}

namespace korvex {

namespace {

// A 16 x 16 sheet of paper with a folded top right corner.
QPixmap BlankPage() {
    QPixmap pixmap(16, 16);
    // A new pixmap's contents are undefined; clearing it keeps the area outside the sheet
    // see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QPainterPath sheet;
    // Coordinates ending in .5 are pixel centres, so the one-pixel outline falls on whole pixels.
    sheet.moveTo(2.5, 0.5);
    sheet.lineTo(10.5, 0.5);
    sheet.lineTo(13.5, 3.5);
    sheet.lineTo(13.5, 15.5);
    sheet.lineTo(2.5, 15.5);
    sheet.closeSubpath();
    painter.setPen(QColor(96, 96, 96));
    painter.setBrush(Qt::white);
    painter.drawPath(sheet);
    QPainterPath fold;
    fold.moveTo(10.5, 0.5);
    fold.lineTo(10.5, 3.5);
    fold.lineTo(13.5, 3.5);
    painter.setBrush(QColor(210, 210, 210));
    painter.drawPath(fold);
    return pixmap;
}

QPixmap DrawPage(BlockKind::Icon kind) {
    QPixmap pixmap = BlankPage();
    QPainter painter(&pixmap);
    switch (kind) {
    case BlockKind::TextIcon:
        painter.setPen(QColor(40, 40, 40));
        // Lines at y 5, 7, 9, 11 and 13; the last stops at x 8 instead of 11, like the end of a
        // paragraph.
        for (int y = 5; y <= 13; y += 2) {
            painter.drawLine(4, y, y == 13 ? 8 : 11, y);
        }
        break;
    case BlockKind::SpriteIcon: // a small figure
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(220, 120, 0));
        painter.drawEllipse(QRectF(6, 5, 4, 4));
        painter.setBrush(QColor(0, 110, 200));
        painter.drawRect(QRectF(5, 9, 6, 4));
        break;
    case BlockKind::VideoIcon: // a film strip
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 30, 30));
        painter.drawRect(QRectF(4, 5, 8, 8));
        painter.setBrush(QColor(90, 170, 255));
        painter.drawRect(QRectF(6, 7, 4, 4));
        painter.setBrush(Qt::white);
        // Runs for y 6, 8 and 10: three pairs of holes, left and right of the blue frame.
        for (int y = 6; y <= 11; y += 2) {
            painter.drawRect(QRectF(4.5, y, 1, 1));
            painter.drawRect(QRectF(10.5, y, 1, 1));
        }
        break;
    case BlockKind::PaletteIcon: // four colour swatches
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(220, 40, 40));
        painter.drawRect(QRectF(4, 5, 4, 4));
        painter.setBrush(QColor(40, 170, 40));
        painter.drawRect(QRectF(8, 5, 4, 4));
        painter.setBrush(QColor(40, 80, 220));
        painter.drawRect(QRectF(4, 9, 4, 4));
        painter.setBrush(QColor(240, 200, 0));
        painter.drawRect(QRectF(8, 9, 4, 4));
        break;
    case BlockKind::AudioIcon: { // a note
        // The slanted stroke and the small oval need smoothing; the other marks are drawn without
        // it.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(120, 0, 160), 1.2));
        painter.drawLine(QPointF(9.5, 5), QPointF(9.5, 11));
        painter.drawLine(QPointF(9.5, 5), QPointF(12, 6.5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(120, 0, 160));
        painter.drawEllipse(QRectF(5.5, 9.5, 4.5, 3.5));
        break;
    }
    case BlockKind::OtherIcon:
        break;
    }
    return pixmap;
}

} // namespace

BlockKind::Icon Icons::KindOf(const QString& name) {
    return BlockKind::Of(name.toLatin1().toStdString()).IconNumber;
}

const QIcon& Icons::Page(BlockKind::Icon kind) {
    // Kind k lies at place k - 1, so the kinds must number within 1 to 6. A new kind needs a
    // larger array and a loop that reaches it.
    static const std::array<QIcon, 6> pages = [] {
        std::array<QIcon, 6> icons;
        for (int k = BlockKind::OtherIcon; k <= BlockKind::TextIcon; ++k) {
            icons[static_cast<std::size_t>(k - 1)] =
                QIcon(DrawPage(static_cast<BlockKind::Icon>(k)));
        }
        return icons;
    }();
    // kind is not checked here; it must be one that the loop filled.
    return pages[static_cast<std::size_t>(kind - 1)];
}

const QIcon& Icons::Program() {
    static const QIcon icon = [] {
        // The resource has to be registered before the ":/" paths below can be found.
        InitProgramIconResource();
        QIcon sizes;
        for (const int size : {16, 32, 48, 64, 128, 256}) {
            sizes.addFile(QStringLiteral(":/korvex/icons/korvex-%1.png").arg(size),
                          QSize(size, size));
        }
        return sizes;
    }();
    return icon;
}

} // namespace korvex
