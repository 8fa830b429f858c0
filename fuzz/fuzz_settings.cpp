// Feeds arbitrary bytes as the settings file: the stored sound path is read from it, a new one
// is written over it, and the new one must then read back, or the write must report failure.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "platform/Exception.h"
#include "platform/RegIniFile.h"

namespace {

const QString kKey = QStringLiteral("Software\\Dunmere Company");
const QString kSection = QStringLiteral("KELVOR Console Simulator");
const QString kValue = QStringLiteral("Continous Sound File");
const QString kNewPath = QStringLiteral("/snd/a hum, with \"quotes\" and \u00e9.wav");

// In memory where the system has such a folder: every input is written to disk twice.
QTemporaryDir& configHome() {
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                    ? QStringLiteral("/dev/shm/fuzz-settings-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/fuzz-settings-XXXXXX"));
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!configHome().isValid())
        std::abort();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome().path()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString folder = configHome().filePath(QStringLiteral("Dunmere Company"));
    QDir().mkpath(folder);
    {
        QFile file(folder + QStringLiteral("/KELVOR Console Simulator.conf"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
        // The settings layer caches files by size and time: each input gets a time of its own.
        static qint64 inputs = 0;
        file.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000 + ++inputs),
                         QFileDevice::FileModificationTime);
    }
    TRegIniFile settings(kKey);
    volatile qsizetype stored = settings.ReadString(kSection, kValue, QString()).size();
    (void)stored;
    try {
        settings.WriteString(kSection, kValue, kNewPath);
    } catch (const ERegistryException&) {
        return 0;  // reported to the user; nothing to check
    }
    if (TRegIniFile(kKey).ReadString(kSection, kValue, QString()) != kNewPath)
        __builtin_trap();  // the write was reported as done, yet the path did not stick
    return 0;
}
