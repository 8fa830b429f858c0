#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class QSettings;

using HKEY = std::uint32_t;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;

// Per-user settings with sections and named string values, kept where the desktop keeps
// settings: key "Software\Dunmere Company" and section "KELVOR Console Simulator" become the file
// "$XDG_CONFIG_HOME/Dunmere Company/KELVOR Console Simulator.conf" (~/.config when
// XDG_CONFIG_HOME is unset or relative). A settings file that is not a regular file, or is
// far larger than any stored value, reads as empty and is not written. The files the desktop
// reads for defaults (the organisation's file beside it, the system-wide ones) are left out
// when one of them is like that.
class TRegIniFile {
public:
    // Opens the key under HKEY_CURRENT_USER, creating its folder when missing. A key that cannot
    // be created is not reported here: reads then give their defaults and writes fail.
    explicit TRegIniFile(const QString& fileName);

    HKEY RootKey() const { return m_rootKey; }
    void SetRootKey(HKEY rootKey);

    // The value's text, or the default when the section or the value is missing or the value is
    // not a plain string.
    QString ReadString(const QString& section, const QString& ident, const QString& def) const;
    // Throws ERegistryException when the value did not reach the disk.
    void WriteString(const QString& section, const QString& ident, const QString& value);

private:
    void openKey();
    QString sectionFile(const QString& section) const;
    std::unique_ptr<QSettings> openSection(const QString& section) const;

    QString m_keyPath;
    QString m_folder;
    QString m_organization;
    HKEY m_rootKey = HKEY_CURRENT_USER;
    bool m_open = false;
};
