#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class QUrl;

// Who may see the console in a browser: whoever holds the run's token, in the address, in the
// cookie the page leaves, and only from the page's own origin.
namespace WebAccess {

// The cookie that keeps the token for the browser's session.
constexpr const char* CookieName = "kelvor_token";

// 128 bits from the system's random generator, as 32 lowercase hexadecimal digits.
QByteArray NewToken();
// A token as a file may hold it: 16 to 128 letters, digits, '-' and '_'.
bool WellFormedToken(QByteArrayView token);
// Whether `given` is `expected`, in a time that depends on the expected token's length only.
bool TokenMatches(QByteArrayView given, QByteArrayView expected);
// The token kept in a file: read when the file exists, else a new one written to a new file
// that only its owner may read. Nothing, with a problem line, when neither works.
std::optional<QByteArray> TokenFromFile(const QString& path, QString* problem);

// The token a request offers: the address's `token` parameter, else the cookie's value.
QByteArray OfferedToken(const QUrl& url, QByteArrayView cookieHeader);
// Whether a request's Origin names the origin of the page that the Host names (http).
bool SameOrigin(QByteArrayView origin, QByteArrayView host);

}  // namespace WebAccess
