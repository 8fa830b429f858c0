#include "platform/RegIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "platform/Exception.h"

namespace {

// "Software\Dunmere Company" keeps its settings under the organisation "Dunmere Company".
QString organizationOf(const QString& keyPath) {
    QStringList parts = keyPath.split(u'\\', Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.front().compare(u"Software", Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    return parts.join(u'/');
}

QString settingsFolder(const QString& organization) {
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, organization,
                          QStringLiteral("probe"));
    return QFileInfo(probe.fileName()).absolutePath();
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
    m_open = m_rootKey == HKEY_CURRENT_USER && !m_organization.isEmpty() &&
             QDir().mkpath(settingsFolder(m_organization));
}

QString TRegIniFile::ReadString(const QString& section, const QString& ident,
                                const QString& def) const {
    if (!m_open || section.isEmpty())
        return def;
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, m_organization,
                             section);
    if (settings.status() != QSettings::NoError)
        return def;
    const QVariant value = settings.value(ident);
    if (value.typeId() != QMetaType::QString)
        return def;
    return value.toString();
}

void TRegIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
    if (!m_open)
        openKey();
    if (!m_open || section.isEmpty())
        throw ERegistryException(QStringLiteral("Failed to create key %1").arg(section));
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, m_organization, section);
    settings.setValue(ident, value);
    settings.sync();
    // sync() can leave a path that is not a file untouched without reporting it, so check that
    // the file is there.
    if (settings.status() != QSettings::NoError || !QFileInfo(settings.fileName()).isFile())
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(ident));
}
