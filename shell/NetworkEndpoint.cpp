/*
 * Splits the text of an end point at its last colon, checks the port first and then the host, and
 * gives back both or a one-line problem. The helpers judge the text alone, so no name is looked up
 * here. The caller's two enums decide whether a host name will do and whether the port may stand
 * alone.
 */
#include "shell/NetworkEndpoint.h"

#include <arpa/inet.h>
#include <QRegularExpression>

namespace {

std::optional<std::uint16_t> portNumber(const QString& text) {
    // At most five digits reach toInt, so it cannot overflow; 99999 passes here and fails the
    // range check.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int port = text.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

bool isAddressLiteral(const QString& text, int family) {
    unsigned char buffer[16];
    const QByteArray bytes = text.toUtf8();
    // The two encodings agree only on ASCII text, so anything else is refused before inet_pton
    // reads it.
    return bytes == text.toLatin1() && inet_pton(family, bytes.constData(), buffer) == 1;
}

bool isHostName(const QString& text) {
    static const QRegularExpression name(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return name.match(text).hasMatch();
}

}  // namespace

std::optional<NetworkEndpoint> ParseEndpoint(const QString& text, EndpointHost hostForm,
                                             EndpointPort portForm, QString* problem) {
    // Without a colon this is -1, and mid(0) below then takes the whole text as the port.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0 && portForm == EndpointPort::AfterHost) {
        *problem = QStringLiteral("'%1' is not HOST:PORT").arg(text);
        return std::nullopt;
    }
    const QString portText = text.mid(colon + 1);
    const std::optional<std::uint16_t> port = portNumber(portText);
    if (!port) {
        *problem = QStringLiteral("'%1' is no port number (1 to 65535)").arg(portText);
        return std::nullopt;
    }
    if (colon < 0)
        return NetworkEndpoint{QString(), *port};
    QString host = text.left(colon);
    const bool bracketed = host.startsWith(u'[') && host.endsWith(u']');
    if (bracketed)
        host = host.mid(1, host.size() - 2);
    const bool names = hostForm == EndpointHost::AddressOrName;
    const bool good = bracketed ? isAddressLiteral(host, AF_INET6)
                                : isAddressLiteral(host, AF_INET) || (names && isHostName(host));
    // For "::1:9000" the split leaves "::1" and 9000, and the message suggests [::1]:9000.
    if (!good && !bracketed && isAddressLiteral(host, AF_INET6)) {
        *problem = QStringLiteral("'%1' is an IPv6 address: write it in brackets, [%1]:%2")
                       .arg(host)
                       .arg(*port);
        return std::nullopt;
    }
    if (!good) {
        *problem = QStringLiteral("'%1' is no %2")
                       .arg(host, names ? "host name or address" : "IP address");
        return std::nullopt;
    }
    return NetworkEndpoint{host, *port};
}
