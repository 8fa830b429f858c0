/*
 * Decides whether a browser's request may see the console. The run's token comes from a file or
 * the random generator; the token a request offers is picked from its address or cookie and
 * compared with the run's, and its Origin is held against its Host. The functions share no state,
 * and failures come back as false or nothing.
 */
#include "web/WebAccess.h"

#include <QFile>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstring>

namespace WebAccess {

namespace {

constexpr qsizetype MaxTokenLength = 128;
constexpr qsizetype MinTokenLength = 16;

}  // namespace

QByteArray NewToken() {
    std::array<quint32, 4> bits{};
    QRandomGenerator::system()->fillRange(bits.data(), bits.size());
    return QByteArray(reinterpret_cast<const char*>(bits.data()), sizeof bits).toHex();
}

bool WellFormedToken(QByteArrayView token) {
    if (token.size() < MinTokenLength || token.size() > MaxTokenLength)
        return false;
    for (char c : token) {
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                             (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
        if (!allowed)
            return false;
    }
    return true;
}

bool TokenMatches(QByteArrayView given, QByteArrayView expected) {
    // Every byte of the expected token is compared, against the given one's or against
    // nothing, so the time says neither where they differ nor how long the given one is.
    unsigned difference = given.size() == expected.size() ? 0u : 1u;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const unsigned char theirs = i < given.size() ? static_cast<unsigned char>(given[i]) : 0u;
        difference |= theirs ^ static_cast<unsigned char>(expected[i]);
    }
    // An empty expected token would leave the difference at zero for an empty given one; the size
    // test makes that no match.
    return expected.size() > 0 && difference == 0;
}

std::optional<QByteArray> TokenFromFile(const QString& path, QString* problem) {
    const QByteArray name = QFile::encodeName(path);
    const int existing = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (existing >= 0) {
        struct stat status {};
        // Two bytes more than the longest token: a line of 129 letters is read whole and refused,
        // not cut to 128 and taken.
        char buffer[MaxTokenLength + 2];
        ssize_t length = -1;
        if (::fstat(existing, &status) == 0 && S_ISREG(status.st_mode))
            length = ::read(existing, buffer, sizeof buffer);
        ::close(existing);
        const QByteArray token = QByteArray(buffer, std::max<ssize_t>(length, 0)).trimmed();
        if (length < 0 || !WellFormedToken(token)) {
            *problem = QStringLiteral(
                           "--web-token-file: '%1' holds no token (16 to 128 letters, "
                           "digits, - and _ on one line)")
                           .arg(path);
            return std::nullopt;
        }
        return token;
    }
    // A missing file leads on to making one. A symbolic link fails the first open because of
    // O_NOFOLLOW and ends here.
    if (errno != ENOENT) {
        *problem = QStringLiteral("--web-token-file: cannot read '%1': %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    // O_EXCL makes this fail if the file has appeared since the first open, so another process's
    // token is not overwritten.
    const int created =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (created < 0) {
        *problem = QStringLiteral("--web-token-file: cannot create '%1': %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    const QByteArray token = NewToken();
    const QByteArray line = token + '\n';
    const bool written = ::write(created, line.constData(), line.size()) == line.size();
    // Some file systems report a failed write at close, so both results count. A partly written
    // file is removed, or the next run would read it.
    const bool closed = ::close(created) == 0;
    if (!written || !closed) {
        ::unlink(name.constData());
        *problem = QStringLiteral("--web-token-file: cannot write '%1'").arg(path);
        return std::nullopt;
    }
    return token;
}

QByteArray OfferedToken(const QUrl& url, QByteArrayView cookieHeader) {
    // A token in the address wins even when it is empty; the cookie is then not looked at.
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("token")))
        return query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toUtf8();
    // With the '=' in the prefix, a cookie whose name merely starts the same way is passed over.
    // From "a=1; kelvor_token=xyz" the second part, trimmed, gives "xyz".
    const QByteArray wanted = QByteArray(CookieName) + '=';
    for (const QByteArray& part : cookieHeader.toByteArray().split(';')) {
        const QByteArray pair = part.trimmed();
        if (pair.startsWith(wanted))
            return pair.mid(wanted.size());
    }
    return {};
}

bool SameOrigin(QByteArrayView origin, QByteArrayView host) {
    if (origin.isEmpty() || host.isEmpty())
        return false;
    const QUrl page(QStringLiteral("http://") + QString::fromLatin1(host));
    const QUrl theirs(QString::fromLatin1(origin), QUrl::StrictMode);
    if (!page.isValid() || !theirs.isValid() || page.host().isEmpty())
        return false;
    const bool bare = theirs.path().isEmpty() && !theirs.hasQuery() && !theirs.hasFragment() &&
                      theirs.userInfo().isEmpty();
    return bare && theirs.scheme() == u"http" &&
           theirs.host().compare(page.host(), Qt::CaseInsensitive) == 0 &&
           theirs.port(80) == page.port(80) && page.path().isEmpty();
}

}  // namespace WebAccess
