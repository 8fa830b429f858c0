/*
 * Puts together the About box text from the given title, three values of the version record and
 * fixed lines.
 */
#include "shell/AboutText.h"

#include "BuildSettings.h"
#include "shell/VersionInfo.h"

QString AboutText(const QString& title) {
    // Two returns end a line and leave an empty one after it.
    const QString twoReturns = QStringLiteral("\r\r");
    // Called one by one, in this order: the first of them reads the version record.
    const QString productVersion = GetProductVersion();
    const QString fileVersion = GetFileVersion();
    const QString legalCopyright = GetLegalCopyright();
    // With the title "Console" and product version "2.0" the text begins "Console: 2.0".
    return title + QStringLiteral(": ") + productVersion + twoReturns +
           QStringLiteral("Version: ") + fileVersion + twoReturns +
           QStringLiteral("Date: 05/27/1999") + twoReturns + QStringLiteral("Copyright: ") +
           legalCopyright + twoReturns + QStringLiteral("E-mail: ") +
           QStringLiteral(KELVOR_CONTACT_EMAIL) + twoReturns +
           QStringLiteral("Press \"OK\" to continue.");
}
