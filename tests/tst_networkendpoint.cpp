// Network end points as the command line gives them: host and port forms, what each kind of
// host allows, and the one-line problems.
#include "shell/NetworkEndpoint.h"

#include <QtTest>

// The test table stores its cells as QVariants, so both enums must be declared as metatypes, at
// global scope, before addColumn and QFETCH name them.
Q_DECLARE_METATYPE(EndpointHost)
Q_DECLARE_METATYPE(EndpointPort)

class TestNetworkEndpoint : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
};

// Rows up to "address where names are allowed" are accepted and carry an empty problem. The rows
// after them are refused, and their empty host and port 0 are fillers that read() does not
// compare.
void TestNetworkEndpoint::read_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<EndpointHost>("hostForm");
    QTest::addColumn<EndpointPort>("portForm");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("problem");
    const auto address = EndpointHost::Address;
    const auto name = EndpointHost::AddressOrName;
    const auto alone = EndpointPort::AloneMeansLoopback;
    const auto after = EndpointPort::AfterHost;

    // A lone number leaves the host empty in the result; the loopback address itself is not filled
    // in.
    QTest::newRow("port alone: the loopback") << "9000" << address << alone << "" << 9000 << "";
    QTest::newRow("lowest port") << "1" << address << alone << "" << 1 << "";
    QTest::newRow("highest port") << "0.0.0.0:65535" << address << alone << "0.0.0.0" << 65535
                                  << "";
    // The brackets belong to the written form and are gone from the expected host.
    QTest::newRow("IPv6 in brackets") << "[::1]:9000" << address << after << "::1" << 9000 << "";
    QTest::newRow("IPv6 hex digits in capitals")
        << "[FE80::1]:9000" << address << after << "FE80::1" << 9000 << "";
    QTest::newRow("host name where names are allowed")
        << "show-pc.local:7000" << name << after << "show-pc.local" << 7000 << "";
    QTest::newRow("address where names are allowed")
        << "192.168.1.20:7000" << name << after << "192.168.1.20" << 7000 << "";

    // The same text as the first row, refused here because AfterHost demands a host in front of
    // the port.
    QTest::newRow("port alone where a host is needed")
        << "9000" << name << after << "" << 0 << "'9000' is not HOST:PORT";
    QTest::newRow("port 0") << "0" << address << alone << "" << 0
                            << "'0' is no port number (1 to 65535)";
    QTest::newRow("port past the last")
        << "65536" << address << alone << "" << 0 << "'65536' is no port number (1 to 65535)";
    QTest::newRow("port with a sign")
        << "+80" << address << alone << "" << 0 << "'+80' is no port number (1 to 65535)";
    // The empty text after the colon is judged as a port, so the message quotes nothing between
    // its marks.
    QTest::newRow("port missing after the colon")
        << "127.0.0.1:" << address << alone << "" << 0 << "'' is no port number (1 to 65535)";
    QTest::newRow("host name where only addresses are allowed")
        << "localhost:9000" << address << alone << "" << 0 << "'localhost' is no IP address";
    QTest::newRow("short IPv4 address")
        << "1.2.3:9000" << address << alone << "" << 0 << "'1.2.3' is no IP address";
    // The expected message shows the split at the last colon: "::1:9000" gives host "::1" and port
    // 9000, and both reappear in the suggested spelling.
    QTest::newRow("IPv6 without brackets")
        << "::1:9000" << address << alone << "" << 0
        << "'::1' is an IPv6 address: write it in brackets, [::1]:9000";
    // Brackets admit IPv6 alone, so an otherwise valid IPv4 address is refused inside them.
    QTest::newRow("IPv4 in brackets")
        << "[127.0.0.1]:9000" << address << alone << "" << 0 << "'127.0.0.1' is no IP address";
    QTest::newRow("empty host") << ":9000" << name << after << "" << 0
                                << "'' is no host name or address";
    QTest::newRow("underscore in a host name")
        << "bad_host:9000" << name << after << "" << 0 << "'bad_host' is no host name or address";
    // A DNS label holds at most 63 characters, so 64 is the first length to fail.
    QTest::newRow("host name label of 64 characters")
        << QString(64, u'a') + QStringLiteral(":9000") << name << after << "" << 0
        << QStringLiteral("'%1' is no host name or address").arg(QString(64, u'a'));
    QTest::newRow("non-ASCII host name")
        << QStringLiteral("b\u00fchne:9000") << name << after << "" << 0
        << QStringLiteral("'b\u00fchne' is no host name or address");
}

// A failing QCOMPARE leaves the function, so the message is compared first and a wrong one is
// reported with its text.
void TestNetworkEndpoint::read() {
    QFETCH(QString, text);
    QFETCH(EndpointHost, hostForm);
    QFETCH(EndpointPort, portForm);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, problem);
    QString found;
    const std::optional<NetworkEndpoint> endpoint = ParseEndpoint(text, hostForm, portForm, &found);
    QCOMPARE(found, problem);
    // A result and a problem exclude each other: an end point comes back exactly when the message
    // is empty.
    QCOMPARE(endpoint.has_value(), problem.isEmpty());
    if (endpoint) {
        QCOMPARE(endpoint->host, host);
        // QCOMPARE wants the same type on both sides, and the table column is int.
        QCOMPARE(int(endpoint->port), port);
    }
}

QTEST_GUILESS_MAIN(TestNetworkEndpoint)
#include "tst_networkendpoint.moc"
