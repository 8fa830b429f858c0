/*
 * Passes web and mail addresses to the desktop and refuses the rest before anything is opened.
 */
#include "platform/ShellExecute.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
// Callers need only a value above 32.
constexpr int kSuccess = 42;
}

int ShellExecute(TForm* /*owner*/, const QString& verb, const QString& file,
                 const QString& /*params*/, const QString& /*dir*/, int /*showCmd*/) {
    if (verb.compare(u"open", Qt::CaseInsensitive) != 0)
        return SE_ERR_NOASSOC;
    const QUrl url(file.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host is required for web addresses only, since mailto has none.
    const bool web = (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
    if (!url.isValid() || !(web || scheme == u"mailto"))
        return SE_ERR_NOASSOC;
    return QDesktopServices::openUrl(url) ? kSuccess : SE_ERR_FNF;
}
