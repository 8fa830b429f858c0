// Writes one PNG with every resource of an art folder enlarged and named, for review by eye:
// kelvor-contactsheet <artdir> <out.png> [<icondir>]
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cstdio>
#include <vector>

namespace {

// One picture of the sheet with its file name, which becomes the label, and the whole number it is
// enlarged by.
struct Tile {
    QString name;
    QImage image;
    int scale;
};

constexpr int margin = 12;
constexpr int labelHeight = 18;
constexpr int sheetWidth = 1260;

// Icons and cursors keep their see-through pixels, which a check pattern shows.
QImage onChecks(const QImage& image) {
    // The result has no alpha, so the pattern shows for good wherever the image drawn over it is
    // see-through. The squares are 4 pixels wide before enlargement.
    QImage out(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, ((x / 4 + y / 4) % 2) ? qRgb(255, 160, 200) : qRgb(200, 120, 160));
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

// Tiles come folder by folder, sorted by name within each. An unreadable file is reported and
// skipped without changing the exit status.
std::vector<Tile> loadTiles(const QStringList& dirs) {
    std::vector<Tile> tiles;
    for (const QString& dir : dirs) {
        const QStringList files = QDir(dir).entryList(
            {"*.bmp", "*.ico", "*.cur", "kelvor-console*.png"}, QDir::Files, QDir::Name);
        for (const QString& file : files) {
            QImage image = QImageReader(QDir(dir).filePath(file)).read();
            if (image.isNull()) {
                std::fprintf(stderr, "kelvor-contactsheet: cannot read %s\n", qPrintable(file));
                continue;
            }
            if (image.hasAlphaChannel())
                image = onChecks(image.convertToFormat(QImage::Format_ARGB32));
            // Small art is enlarged more: a 32 pixel icon is drawn 128 wide, a 120 pixel picture
            // 240 wide, and a 594 pixel one at its own size.
            const int scale = image.width() >= 300 ? 1 : image.width() >= 90 ? 2 : 4;
            tiles.push_back({file, image, scale});
        }
    }
    return tiles;
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the application object, which picks its platform plugin when constructed.
    // A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: kelvor-contactsheet <artdir> <out.png> [<icondir>]\n");
        return 2;
    }
    QStringList dirs{QString::fromLocal8Bit(argv[1])};
    if (argc > 3)
        dirs << QString::fromLocal8Bit(argv[3]);
    const std::vector<Tile> tiles = loadTiles(dirs);

    // Flow the tiles into rows, then paint them.
    struct Placed {
        // Points into the tile list, which must stay unchanged until painting is done.
        const Tile* tile;
        QPoint at;
    };
    std::vector<Placed> placed;
    int x = margin;
    int y = margin;
    int rowHeight = 0;
    for (const Tile& t : tiles) {
        const QSize size = t.image.size() * t.scale;
        // Two 594 pixel tiles fit a row: the second starts at 618 and needs 1224 of the 1260. A
        // third starts a new row.
        if (x + size.width() + margin > sheetWidth) {
            x = margin;
            y += rowHeight + labelHeight + margin;
            rowHeight = 0;
        }
        placed.push_back({&t, QPoint(x, y)});
        // Narrow tiles still advance by 210 pixels, leaving room for their names.
        x += std::max(size.width(), 210) + margin;
        rowHeight = std::max(rowHeight, size.height());
    }
    // The height is known only after the flow, so placing and painting are separate passes.
    QImage sheet(sheetWidth, y + rowHeight + labelHeight + margin, QImage::Format_RGB32);
    sheet.fill(qRgb(90, 110, 140));
    QPainter p(&sheet);
    p.setPen(Qt::white);
    for (const Placed& pl : placed) {
        const QSize size = pl.tile->image.size() * pl.tile->scale;
        p.drawImage(QRect(pl.at, size), pl.tile->image);
        p.drawText(QRect(pl.at.x(), pl.at.y() + size.height() + 2, 300, labelHeight),
                   Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("%1 x%2").arg(pl.tile->name).arg(pl.tile->scale));
    }
    // Painting must be finished before the image is saved.
    p.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "kelvor-contactsheet: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
