#include "platform/RegIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

#include "platform/Exception.h"
#include "platform/ReplaceableFile.h"

namespace {

// The store holds one path; a file many times larger than any path is not ours to read, and
// reading it whole would cost the start-up time and memory in proportion to its size.
constexpr qint64 kMaxSettingsFileBytes = 1 << 20;

// "Software\Dunmere Company" keeps its settings under the organisation "Dunmere Company".
QString organizationOf(const QString& keyPath) {
    QStringList parts = keyPath.split(u'\\', Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.front().compare(u"Software", Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    return parts.join(u'/');
}

// The desktop's folder for user settings. A relative XDG_CONFIG_HOME is invalid by the
// base-directory rules and is ignored: it would name another folder from every working folder.
QString userConfigFolder() {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(configHome))
        return QDir::cleanPath(configHome);
    return QDir::homePath() + QStringLiteral("/.config");
}

// A value the settings layer would decode as a serialised object: the program never writes one,
// and its counts are believed as they stand, so a few bytes can ask for gigabytes.
bool holdsSerialisedValue(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(kMaxSettingsFileBytes + 1).contains("@Variant(");
}

// Whether the settings layer may open the file: a missing one or a regular file of a sane size
// that holds no serialised object. A named pipe would block the open, and a device or a huge
// file would be read without end.
bool safeToOpen(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists())
        return true;
    return file.isFile() && file.size() <= kMaxSettingsFileBytes && !holdsSerialisedValue(path);
}

// The files the settings layer reads as well as the section's own, for defaults: the
// organisation's file beside it, then the system-wide ones (XDG_CONFIG_DIRS, /etc/xdg unless
// set), the section's file before the organisation's.
QStringList fallbackFiles(const QString& configFolder, const QString& organization,
                          const QString& section) {
    QStringList files{configFolder + u'/' + organization + QStringLiteral(".conf")};
    QStringList systemFolders =
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // The first is the user's own folder.
    if (!systemFolders.isEmpty())
        systemFolders.removeFirst();
    for (const QString& folder : std::as_const(systemFolders))
        files << folder + u'/' + organization + u'/' + section + QStringLiteral(".conf");
    for (const QString& folder : std::as_const(systemFolders))
        files << folder + u'/' + organization + QStringLiteral(".conf");
    return files;
}

}  // namespace

TRegIniFile::TRegIniFile(const QString& fileName)
    : m_keyPath(fileName), m_organization(organizationOf(fileName)) {
    openKey();
}

void TRegIniFile::SetRootKey(HKEY rootKey) {
    if (rootKey == m_rootKey)
        return;
    m_rootKey = rootKey;
    openKey();
}

void TRegIniFile::openKey() {
    const QString configFolder = userConfigFolder();
    // The settings layer would take XDG_CONFIG_HOME as it is, relative or not.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configFolder);
    m_folder = configFolder + u'/' + m_organization;
    m_open = m_rootKey == HKEY_CURRENT_USER && !m_organization.isEmpty() && QDir().mkpath(m_folder);
}

QString TRegIniFile::sectionFile(const QString& section) const {
    return m_folder + u'/' + section + QStringLiteral(".conf");
}

std::unique_ptr<QSettings> TRegIniFile::openSection(const QString& section) const {
    const QStringList fallbacks = fallbackFiles(userConfigFolder(), m_organization, section);
    if (std::all_of(fallbacks.cbegin(), fallbacks.cend(), safeToOpen)) {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           m_organization, section);
    }
    // One of them would block or never end: the section's own file goes on alone, without the
    // defaults the others hold.
    return std::make_unique<QSettings>(sectionFile(section), QSettings::NativeFormat);
}

QString TRegIniFile::ReadString(const QString& section, const QString& ident,
                                const QString& def) const {
    // What cannot be read safely reads as empty, and start-up goes on.
    if (!m_open || section.isEmpty() || !safeToOpen(sectionFile(section)))
        return def;
    const std::unique_ptr<const QSettings> settings = openSection(section);
    if (settings->status() != QSettings::NoError)
        return def;
    const QVariant value = settings->value(ident);
    if (value.typeId() != QMetaType::QString)
        return def;
    return value.toString();
}

void TRegIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
    if (!m_open)
        openKey();
    if (!m_open || section.isEmpty())
        throw ERegistryException(QStringLiteral("Failed to create key %1").arg(section));
    const QString file = sectionFile(section);
    // Writing merges with what the file holds, so the file is read first; one that is not ours
    // to read is left as it is, and so is anything but a regular file at the end of its links.
    if (!safeToOpen(file) || !IsReplaceableFile(file))
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(ident));
    const std::unique_ptr<QSettings> settings = openSection(section);
    settings->setValue(ident, value);
    settings->sync();
    // sync() can leave a path that is not a file untouched without reporting it, so check that
    // the file is there, and that it can be read again: a foreign value written back can spell
    // what the reading refuses.
    if (settings->status() != QSettings::NoError || !QFileInfo(file).isFile() ||
        !safeToOpen(file))
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(ident));
}
