/*
 * Turns the remembered panel places into a small sectioned text and back, and reads or replaces
 * the file that holds it. Reading goes in two steps: the lines are first gathered as raw strings,
 * one Section per panel, and only then checked and converted, so one bad value spoils no other
 * panel. Writing formats the whole text and commits it through a temporary file. Panels are
 * numbered from 1 in the text and from 0 in the array.
 */
#include "shell/Places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/ReplaceableFile.h"

namespace {

// Offsets beyond this cannot come from any real screen: the file was damaged or edited.
constexpr int farthestOffset = 1 << 20;
// Read no more than this of a file: a real one is a few hundred bytes.
constexpr qint64 longestFile = 64 * 1024;

std::optional<int> offsetValue(const QString& text) {
    // Nine digits always fit an int, so toInt cannot fail; the range check then narrows the value
    // to 1048576 either way.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    const int value = text.toInt();
    if (value < -farthestOffset || value > farthestOffset)
        return std::nullopt;
    return value;
}

// The values of one panel's section as written.
struct Section {
    // Kept as text until the whole file is read, so the order of the keys does not matter.
    QString shown, screen, left, top;
    bool seen = false;
};

PanelPlace placeFrom(const Section& section) {
    PanelPlace result;
    // Only the exact lower-case word counts; a missing key leaves the panel not shown.
    result.shown = section.shown == u"true";
    const std::optional<int> left = offsetValue(section.left);
    const std::optional<int> top = offsetValue(section.top);
    // A place needs all three values: with Left missing or out of range, Screen and Top are
    // dropped too, while Shown still holds.
    if (!section.screen.isEmpty() && left && top)
        result.place = ScreenPlace{section.screen, QPoint(*left, *top)};
    return result;
}

// The panel number of a "[PanelN]" line, 0 for another section.
int sectionNumber(const QString& line) {
    static const QRegularExpression header(QStringLiteral("^\\[Panel([1-9])\\]$"));
    const QRegularExpressionMatch match = header.match(line);
    const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
    // The pattern lets any digit from 1 to 9 through; a number above the panel count is treated as
    // a foreign section.
    return number <= PanelCount ? number : 0;
}

void readValue(const QString& line, Section& section) {
    // Split at the first '=', so a value may itself contain one. A key repeated within a section
    // takes its last value, and an unknown key is passed over.
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return;
    const QString key = line.left(equals).trimmed();
    const QString value = line.mid(equals + 1).trimmed();
    if (key == u"Shown")
        section.shown = value;
    else if (key == u"Screen")
        section.screen = value;
    else if (key == u"Left")
        section.left = value;
    else if (key == u"Top")
        section.top = value;
}

}  // namespace

QByteArray FormatPlaces(const PanelPlaces& places) {
    QString text = QStringLiteral(
        "# Where the KELVOR console's panels stood; written with "
        "--remember, read with --arrange saved.\n");
    for (int i = 0; i < PanelCount; ++i) {
        const PanelPlace& panel = places[i];
        text += QStringLiteral("\n[Panel%1]\nShown=%2\n")
                    .arg(i + 1)
                    .arg(panel.shown ? QStringLiteral("true") : QStringLiteral("false"));
        // A panel without a place gets a Shown line alone, which reads back as no place.
        if (panel.place) {
            // A screen's name is one line of text; anything after a line break is dropped.
            const QString screen = panel.place->screen.section(u'\n', 0, 0).trimmed();
            text += QStringLiteral("Screen=%1\nLeft=%2\nTop=%3\n")
                        .arg(screen)
                        .arg(panel.place->offset.x())
                        .arg(panel.place->offset.y());
        }
    }
    return text.toUtf8();
}

PanelPlaces ParsePlaces(const QByteArray& text) {
    std::array<Section, PanelCount> sections;
    // Zero means no usable section: lines before the first header, or under an unknown or repeated
    // one, are skipped. Panel N uses element N - 1.
    int current = 0;
    for (const QString& raw : QString::fromUtf8(text).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            current = sectionNumber(line);
            // A section given twice is taken from its first appearance only.
            if (current && sections[current - 1].seen)
                current = 0;
            if (current)
                sections[current - 1].seen = true;
            // A header always replaces the current section, even with none, so the keys after an
            // unknown header cannot leak into the panel before it.
            continue;
        }
        if (current)
            readValue(line, sections[current - 1]);
    }
    PanelPlaces places;
    for (int i = 0; i < PanelCount; ++i)
        places[i] = placeFrom(sections[i]);
    return places;
}

QString PlacesFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kelvor-console/places.conf");
}

std::optional<PanelPlaces> ReadPlacesFile(const QString& path) {
    QFile file(path);
    // The type is checked before opening, since opening a named pipe, for one, could block the
    // start.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ParsePlaces(file.read(longestFile));
}

bool WritePlacesFile(const QString& path, const PanelPlaces& places, QString* problem) {
    // Checked before the folder is made, so a refused path leaves nothing behind.
    if (!IsReplaceableFile(path)) {
        *problem = QStringLiteral("%1 is not a regular file; it was left as it is").arg(path);
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *problem = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    // QSaveFile writes beside the target and renames on commit; if any step fails, the old file
    // stays and the temporary one is discarded.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(FormatPlaces(places)) < 0 ||
        !file.commit()) {
        *problem = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
