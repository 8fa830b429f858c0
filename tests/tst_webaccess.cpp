// The browser's way in: the token and its check, the token file, the origin check, the page's
// messages read, and the server that holds to them: 403 without the token for the page, its
// files and its socket, the socket only from the page's own origin, and the limits on
// connections, request sizes and time that Qt's server does not keep by itself.
#include "web/WebAccess.h"
#include "web/WebMessage.h"
#include "web/WebServer.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <sys/stat.h>

// Lets the test framework store an optional message in a data column and fetch it again by type.
Q_DECLARE_METATYPE(std::optional<ClientMessage>)

namespace {

// The rows that spoil the token depend on its characters: it begins with 0, has 5 at index 5 and
// ends with f, so putting in 1, x or 0 there really changes it, and its letters make upper case
// differ.
const QByteArray Token = "0123456789abcdef0123456789abcdef";

// Left button and nothing held are the defaults, which is also what a message without button
// fields is expected to read as.
ClientMessage message(ClientMessage::Kind kind, QPointF at,
                      TMouseButton button = TMouseButton::mbLeft, TShiftState held = 0) {
    ClientMessage m;
    m.kind = kind;
    m.at = at;
    m.button = button;
    m.held = held;
    return m;
}

// When text is given it wins and whole is not stored; otherwise the value keeps its default form
// and takes the number. The position and button stay at their defaults, and clientMessages
// compares them too.
ClientMessage setMessage(int target, std::int64_t whole, const char* text = nullptr) {
    ClientMessage m;
    m.kind = ClientMessage::Kind::Set;
    m.target = target;
    if (text) {
        m.value.form = RemoteValue::Form::Text;
        m.value.text = text;
    } else {
        m.value.whole = whole;
    }
    return m;
}

// One request written by hand and the status line of the answer, or empty when the server
// closed without one.
QByteArray statusOf(quint16 port, const QByteArray& request) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Returned in place of a status line, so a failed connection shows up as such in the
    // comparison.
    if (!socket.waitForConnected(3000))
        return "no connection";
    socket.write(request);
    QByteArray answer;
    QDeadlineTimer deadline(5000);
    // Stops at the first full line, when the server closes, or after 5 seconds, so a server that
    // stays silent cannot hang the test.
    while (!answer.contains("\r\n") && socket.state() == QAbstractSocket::ConnectedState &&
           !deadline.hasExpired()) {
        // The server lives in this same thread and gets to work only while events are processed;
        // waiting on the socket alone would not let it accept or answer.
        QCoreApplication::processEvents();
        socket.waitForReadyRead(50);
        answer += socket.readAll();
    }
    // Picks up bytes that arrived just before the connection closed and ended the loop.
    answer += socket.readAll();
    // An answer that breaks off before its first line end gives an empty result, not half a status
    // line.
    return answer.left(answer.indexOf("\r\n"));
}

// Extra headers must bring their own line ends, since the final \r\n here is the blank line that
// closes the request head.
QByteArray get(const QByteArray& target, const QByteArray& headers = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

// Builds a WebSocket handshake by hand so that the origin can be chosen freely. The Host header
// carries the port because the origin is checked against it, and an empty origin leaves that
// header out.
QByteArray upgrade(const QByteArray& target, const QByteArray& origin, quint16 port) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
           (origin.isEmpty() ? QByteArray() : "Origin: " + origin + "\r\n") + "\r\n";
}

}  // namespace

// The first tests call the token, origin and message functions directly with no network; those
// from pageNeedsTheToken on start a real server on the loopback address and talk to it over
// sockets.
class TestWebAccess : public QObject {
    Q_OBJECT

private slots:
    void newTokensAreRandom();
    void tokenMatches_data();
    void tokenMatches();
    void tokenFile();
    void offeredToken_data();
    void offeredToken();
    void sameOrigin_data();
    void sameOrigin();
    void clientMessages_data();
    void clientMessages();

    void pageNeedsTheToken_data();
    void pageNeedsTheToken();
    void socketNeedsTokenAndOrigin_data();
    void socketNeedsTokenAndOrigin();
    void silentConnectionClosed();
    void oversizedRequestClosed();
    void connectionsBounded();
};

void TestWebAccess::newTokensAreRandom() {
    const QByteArray a = WebAccess::NewToken();
    const QByteArray b = WebAccess::NewToken();
    QCOMPARE(a.size(), 32);
    QVERIFY(WebAccess::WellFormedToken(a));
    // Two draws in a row must differ, which rules out a fixed token.
    QVERIFY(a != b);
}

void TestWebAccess::tokenMatches_data() {
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("matches");
    QTest::newRow("the same") << Token << Token << true;
    // Index 31 is the last of 32 characters. Together with the next row this shows that both ends
    // of the token take part in the comparison.
    QTest::newRow("last byte differs") << QByteArray(Token).replace(31, 1, "0") << Token << false;
    QTest::newRow("first byte differs") << QByteArray(Token).replace(0, 1, "1") << Token << false;
    // 31 right characters are not enough, and a 33rd after the right 32 in the next row is too
    // many, so the lengths have to agree.
    QTest::newRow("a prefix") << Token.left(31) << Token << false;
    QTest::newRow("longer") << Token + "0" << Token << false;
    QTest::newRow("empty") << QByteArray() << Token << false;
    // Equal but empty still fails; otherwise a server left without a token would let in a request
    // that offers none.
    QTest::newRow("nothing expected, nothing given") << QByteArray() << QByteArray() << false;
    QTest::newRow("case matters") << Token.toUpper() << Token << false;
}

void TestWebAccess::tokenMatches() {
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, expected);
    QFETCH(bool, matches);
    QCOMPARE(WebAccess::TokenMatches(given, expected), matches);
}

void TestWebAccess::tokenFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kiosk.token"));
    QString problem;
    // The file does not exist yet, so this call has to make a token and write it.
    const std::optional<QByteArray> made = WebAccess::TokenFromFile(path, &problem);
    QVERIFY2(made, qPrintable(problem));
    QVERIFY(WebAccess::WellFormedToken(*made));
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask drops the file type bits from the mode. What remains is read and write for the
    // owner and nothing for group or others.
    QCOMPARE(status.st_mode & 0777, 0600u);
    // Kept: the next run reads the same.
    QCOMPARE(WebAccess::TokenFromFile(path, &problem), made);

    QFile own(dir.filePath(QStringLiteral("own.token")));
    QVERIFY(own.open(QIODevice::WriteOnly));
    // A token written by hand may be shorter than the 32 characters of a generated one and use
    // dashes and underscores; the spaces and line end around it are not part of it.
    own.write("  my-kiosk_token-2024\n");
    // Closing flushes the text to disk, which must happen before TokenFromFile opens the file by
    // name.
    own.close();
    QCOMPARE(WebAccess::TokenFromFile(own.fileName(), &problem), QByteArray("my-kiosk_token-2024"));

    QFile shortOne(dir.filePath(QStringLiteral("short.token")));
    QVERIFY(shortOne.open(QIODevice::WriteOnly));
    shortOne.write("abc\n");
    shortOne.close();
    // Cleared before each failing call, so the message checked afterwards cannot be left over from
    // an earlier one.
    problem.clear();
    QVERIFY(!WebAccess::TokenFromFile(shortOne.fileName(), &problem));
    QVERIFY(problem.contains(QLatin1String("holds no token")));

    problem.clear();
    // A folder exists but cannot be read as a token file. The wording is left open here, as long
    // as there is some message.
    QVERIFY(!WebAccess::TokenFromFile(dir.path(), &problem));
    QVERIFY(!problem.isEmpty());
    problem.clear();
    // The parent folders are missing and are not created along the way, so making the token file
    // fails.
    QVERIFY(!WebAccess::TokenFromFile(dir.filePath(QStringLiteral("no/such/folder/t")), &problem));
    QVERIFY(problem.contains(QLatin1String("cannot create")));
}

void TestWebAccess::offeredToken_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("cookie");
    QTest::addColumn<QByteArray>("offered");
    QTest::newRow("in the address") << "/?token=abc" << QByteArray() << QByteArray("abc");
    QTest::newRow("in the cookie")
        << "/" << QByteArray("a=1; kelvor_token=xyz; b=2") << QByteArray("xyz");
    // With a token in both places the address wins, so opening the page with a new token works
    // although the browser still sends an old cookie.
    QTest::newRow("the address before the cookie")
        << "/?token=abc" << QByteArray("kelvor_token=xyz") << QByteArray("abc");
    // The cookie's name has to match as a whole; a plain search for kelvor_token= would find it
    // inside this longer name.
    QTest::newRow("a cookie whose name ends alike")
        << "/" << QByteArray("not_kelvor_token=xyz") << QByteArray();
    QTest::newRow("nothing") << "/app.js" << QByteArray() << QByteArray();
    // %62 is the letter b, so the token is compared after decoding.
    QTest::newRow("escaped in the address") << "/?token=a%62c" << QByteArray() << QByteArray("abc");
}

void TestWebAccess::offeredToken() {
    QFETCH(QString, url);
    QFETCH(QByteArray, cookie);
    QFETCH(QByteArray, offered);
    QCOMPARE(WebAccess::OfferedToken(QUrl(url), cookie), offered);
}

void TestWebAccess::sameOrigin_data() {
    QTest::addColumn<QByteArray>("origin");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("same");
    QTest::newRow("same host and port")
        << QByteArray("http://127.0.0.1:8080") << QByteArray("127.0.0.1:8080") << true;
    // Port 80 is the default for http, so writing it on one side and leaving it out on the other
    // still means the same origin. Letter case in host names does not count.
    QTest::newRow("host name in other case")
        << QByteArray("http://Console.local:80") << QByteArray("console.local") << true;
    QTest::newRow("default port both ways")
        << QByteArray("http://console.local") << QByteArray("console.local:80") << true;
    // The colons inside the brackets belong to the address; only the one after them starts the
    // port.
    QTest::newRow("IPv6") << QByteArray("http://[::1]:8080") << QByteArray("[::1]:8080") << true;
    QTest::newRow("other port") << QByteArray("http://127.0.0.1:8081")
                                << QByteArray("127.0.0.1:8080") << false;
    QTest::newRow("other host") << QByteArray("http://evil.example:8080")
                                << QByteArray("127.0.0.1:8080") << false;
    // Host and port agree, so the scheme alone decides here.
    QTest::newRow("https") << QByteArray("https://127.0.0.1:8080") << QByteArray("127.0.0.1:8080")
                           << false;
    QTest::newRow("no origin") << QByteArray() << QByteArray("127.0.0.1:8080") << false;
    // Browsers send the word null for pages without an origin of their own, such as sandboxed
    // frames, so it must not pass for a missing or matching one.
    QTest::newRow("null origin") << QByteArray("null") << QByteArray("127.0.0.1:8080") << false;
    // An origin is just scheme, host and port. Anything more, such as a path or a user name, is
    // turned down and not trimmed away.
    QTest::newRow("origin with a path")
        << QByteArray("http://127.0.0.1:8080/x") << QByteArray("127.0.0.1:8080") << false;
    QTest::newRow("user in the origin")
        << QByteArray("http://a@127.0.0.1:8080") << QByteArray("127.0.0.1:8080") << false;
    QTest::newRow("host with a path")
        << QByteArray("http://127.0.0.1:8080") << QByteArray("127.0.0.1:8080/x") << false;
    QTest::newRow("no host") << QByteArray("http://127.0.0.1:8080") << QByteArray() << false;
}

void TestWebAccess::sameOrigin() {
    QFETCH(QByteArray, origin);
    QFETCH(QByteArray, host);
    QFETCH(bool, same);
    QCOMPARE(WebAccess::SameOrigin(origin, host), same);
}

// In a message e is the kind, x and y the position, b the button that changed and bs the buttons
// held. The kind set uses t for its target and v for its value instead. An empty optional marks
// text that must be refused as a whole.
void TestWebAccess::clientMessages_data() {
    using K = ClientMessage::Kind;
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::optional<ClientMessage>>("read");
    const std::optional<ClientMessage> none;
    QTest::newRow("left press") << QByteArray(R"({"e":"down","x":10,"y":20.5,"b":0,"bs":1})")
                                << std::optional(
                                       message(K::Press, {10, 20.5}, TMouseButton::mbLeft, ssLeft));
    QTest::newRow("double click") << QByteArray(R"({"e":"dbl","x":1,"y":2,"b":0,"bs":1})")
                                  << std::optional(message(K::DoubleClick, {1, 2},
                                                           TMouseButton::mbLeft, ssLeft));
    // In b, 1 is the middle and 2 the right button; bs has its own numbering, as the next row
    // shows.
    QTest::newRow("right release")
        << QByteArray(R"({"e":"up","x":1,"y":2,"b":2,"bs":0})")
        << std::optional(message(K::Release, {1, 2}, TMouseButton::mbRight));
    // bs is a sum of bits, and 5 is 1 for left plus 4 for middle. The middle button is thus 1 in b
    // but 4 in bs.
    QTest::newRow("middle held") << QByteArray(R"({"e":"down","x":1,"y":2,"b":1,"bs":5})")
                                 << std::optional(message(K::Press, {1, 2}, TMouseButton::mbMiddle,
                                                          ssLeft | ssMiddle));
    QTest::newRow("move without buttons")
        << QByteArray(R"({"e":"move","x":0,"y":0})") << std::optional(message(K::Move, {0, 0}));
    QTest::newRow("tap") << QByteArray(R"({"e":"tap","x":5,"y":6})")
                         << std::optional(message(K::Tap, {5, 6}));
    QTest::newRow("long press") << QByteArray(R"({"e":"menu","x":5,"y":6})")
                                << std::optional(message(K::Menu, {5, 6}));
    // The picture is 100 by 200, so this point lies 50 left of it and 50 below. It is kept and not
    // clamped, because a drag may leave the picture while the button is held.
    QTest::newRow("a drag off the picture")
        << QByteArray(R"({"e":"move","x":-50,"y":250,"bs":1})")
        << std::optional(message(K::Move, {-50, 250}, TMouseButton::mbLeft, ssLeft));
    // A number in v goes into whole; text, as in the next row, goes into text and changes the
    // form.
    QTest::newRow("a sheet's switch")
        << QByteArray(R"({"e":"set","t":12,"v":1})") << std::optional(setMessage(12, 1));
    QTest::newRow("a sheet's name") << QByteArray(R"({"e":"set","t":3,"v":"cw,ccw"})")
                                    << std::optional(setMessage(3, 0, "cw,ccw"));
    // The text has 34 characters, which is over what a value may hold. It is refused, not cut
    // short.
    QTest::newRow("a sheet's value as text too long")
        << QByteArray(R"({"e":"set","t":3,"v":"0123456789012345678901234567890123"})") << none;
    QTest::newRow("a sheet's target negative") << QByteArray(R"({"e":"set","t":-1,"v":1})") << none;
    QTest::newRow("a sheet's value missing") << QByteArray(R"({"e":"set","t":1})") << none;
    QTest::newRow("a sheet's value an object") << QByteArray(R"({"e":"set","t":1,"v":{}})") << none;
    // The picture is 100 wide, so -101 is more than a full width to its left, unlike the -50 of
    // the drag above.
    QTest::newRow("too far off") << QByteArray(R"({"e":"move","x":-101,"y":0})") << none;
    QTest::newRow("not JSON") << QByteArray("down 1 2") << none;
    QTest::newRow("an array") << QByteArray("[1,2]") << none;
    QTest::newRow("unknown kind") << QByteArray(R"({"e":"key","x":1,"y":2})") << none;
    QTest::newRow("no kind") << QByteArray(R"({"x":1,"y":2})") << none;
    QTest::newRow("coordinate as text") << QByteArray(R"({"e":"tap","x":"1","y":2})") << none;
    QTest::newRow("coordinate missing") << QByteArray(R"({"e":"tap","x":1})") << none;
    // A press has to name its button, whereas a move or a tap may leave it out.
    QTest::newRow("press without a button") << QByteArray(R"({"e":"down","x":1,"y":2})") << none;
    QTest::newRow("button 3") << QByteArray(R"({"e":"down","x":1,"y":2,"b":3})") << none;
    // Converting 0.5 to a whole number would give 0, the left button, so a fraction has to be
    // caught before that.
    QTest::newRow("button fraction") << QByteArray(R"({"e":"down","x":1,"y":2,"b":0.5})") << none;
    // The three lowest bits add up to 7, so 8 is the first mask with a bit beyond them.
    QTest::newRow("held mask too large")
        << QByteArray(R"({"e":"move","x":1,"y":2,"bs":8})") << none;
    QTest::newRow("held negative") << QByteArray(R"({"e":"move","x":1,"y":2,"bs":-1})") << none;
    // 1e400 is beyond the largest double, about 1.8e308, so it cannot become a usable coordinate.
    QTest::newRow("huge number") << QByteArray(R"({"e":"tap","x":1e400,"y":2})") << none;
    QTest::newRow("empty") << QByteArray() << none;
}

void TestWebAccess::clientMessages() {
    QFETCH(QByteArray, text);
    QFETCH(std::optional<ClientMessage>, read);
    // The size of the picture is fixed here at 100 by 200, and the position limits in the data
    // rows are to be read against it.
    const std::optional<ClientMessage> actual = ReadClientMessage(text, QSizeF(100, 200));
    // Comes first because a failed QCOMPARE leaves the function, so the code below cannot look
    // into an empty result.
    QCOMPARE(actual.has_value(), read.has_value());
    if (read) {
        // Compared as int so that a failure prints the two numbers.
        QCOMPARE(int(actual->kind), int(read->kind));
        QCOMPARE(actual->at, read->at);
        QCOMPARE(int(actual->button), int(read->button));
        QCOMPARE(actual->held, read->held);
        QCOMPARE(actual->target, read->target);
        QCOMPARE(int(actual->value.form), int(read->value.form));
        QCOMPARE(actual->value.whole, read->value.whole);
        QCOMPARE(actual->value.text, read->value.text);
    }
}

void TestWebAccess::pageNeedsTheToken_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("status");
    // Ends with its own \r\n, as get expects of extra headers.
    const QByteArray cookie = "Cookie: kelvor_token=" + Token + "\r\n";
    QTest::newRow("the page without the token") << get("/") << QByteArray("HTTP/1.1 403 Forbidden");
    // Same length as the right token with one character changed, so the length alone cannot give
    // it away.
    QTest::newRow("the page with a wrong token")
        << get("/?token=" + QByteArray(Token).replace(5, 1, "x"))
        << QByteArray("HTTP/1.1 403 Forbidden");
    QTest::newRow("the page with the token")
        << get("/?token=" + Token) << QByteArray("HTTP/1.1 200 OK");
    QTest::newRow("the script without the token")
        << get("/app.js") << QByteArray("HTTP/1.1 403 Forbidden");
    QTest::newRow("the script with the cookie")
        << get("/app.js", cookie) << QByteArray("HTTP/1.1 200 OK");
    QTest::newRow("the style with the cookie")
        << get("/style.css", cookie) << QByteArray("HTTP/1.1 200 OK");
    // The token is right, so the answer is about the path alone. The request is written to the
    // socket by hand, so no client tidies up the dots before the server sees them.
    QTest::newRow("a path outside")
        << get("/../../etc/passwd?token=" + Token) << QByteArray("HTTP/1.1 404 Not Found");
    // A path that begins with :/ names a resource built into a Qt program. Such a name in the
    // address must not reach the resources.
    QTest::newRow("a file of the program's own resources")
        << get("/:/res/BITMAP_000?token=" + Token) << QByteArray("HTTP/1.1 404 Not Found");
    // The token is right and the body matches its stated length of 2, so the method is the reason
    // for the refusal.
    QTest::newRow("a post") << "POST /?token=" + Token +
                                   " HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab"
                            << QByteArray("HTTP/1.1 405 Method Not Allowed");
}

void TestWebAccess::pageNeedsTheToken() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, status);
    WebServer server(Token);
    QString problem;
    // Port 0 lets the system pick a free port, which Port() then reports, so tests running side by
    // side do not collide.
    QVERIFY2(server.Listen(QHostAddress::LocalHost, 0, &problem), qPrintable(problem));
    QCOMPARE(statusOf(server.Port(), request), status);
}

void TestWebAccess::socketNeedsTokenAndOrigin_data() {
    QTest::addColumn<QByteArray>("target");
    // A flag and not the origin itself, because the server's port, and with it its own origin, is
    // known only once it listens.
    QTest::addColumn<bool>("ownOrigin");
    QTest::addColumn<QByteArray>("status");
    QTest::newRow("token and own origin")
        << "/socket?token=" + Token << true << QByteArray("HTTP/1.1 101 Switching Protocols");
    QTest::newRow("no token") << QByteArray("/socket") << true
                              << QByteArray("HTTP/1.1 403 Forbidden");
    QTest::newRow("foreign origin")
        << "/socket?token=" + Token << false << QByteArray("HTTP/1.1 403 Forbidden");
    // Token and origin are both right here, so the 404 comes from the path.
    QTest::newRow("another path") << "/other?token=" + Token << true
                                  << QByteArray("HTTP/1.1 404 Not Found");
}

void TestWebAccess::socketNeedsTokenAndOrigin() {
    QFETCH(QByteArray, target);
    QFETCH(bool, ownOrigin);
    QFETCH(QByteArray, status);
    WebServer server(Token);
    int sockets = 0;
    // The callback receives ownership, so the socket is destroyed when this lambda returns. The
    // test needs just the count of sockets handed over.
    server.OnSocket = [&](std::unique_ptr<QWebSocket> socket) {
        ++sockets;
        socket->close();
    };
    QString problem;
    QVERIFY2(server.Listen(QHostAddress::LocalHost, 0, &problem), qPrintable(problem));
    const QByteArray origin = ownOrigin ? "http://127.0.0.1:" + QByteArray::number(server.Port())
                                        : QByteArray("http://evil.example");
    QCOMPARE(statusOf(server.Port(), upgrade(target, origin, server.Port())), status);
    // statusOf returns as soon as the 101 line is in, which may be before OnSocket has run, so the
    // count is awaited while events go on. After a refusal it must still be 0.
    if (status.contains("101"))
        QTRY_COMPARE(sockets, 1);
    else
        QCOMPARE(sockets, 0);
}

void TestWebAccess::silentConnectionClosed() {
    WebLimits limits;
    // Short, to keep the test quick; the 5 seconds allowed below leave ample room on a busy
    // machine.
    limits.requestMs = 300;
    WebServer server(Token, limits);
    QString problem;
    QVERIFY2(server.Listen(QHostAddress::LocalHost, 0, &problem), qPrintable(problem));
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, server.Port());
    QVERIFY(silent.waitForConnected(3000));
    // A request that never ends counts as silence too.
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, server.Port());
    QVERIFY(slow.waitForConnected(3000));
    // The blank line that would end the head is missing, so the server goes on waiting for the
    // rest.
    slow.write("GET / HTTP/1.1\r\nHost: x\r\n");
    // The QTRY macros process events while they wait, which lets the server's time limit run out
    // and the client socket notice the close.
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(slow.state(), QAbstractSocket::UnconnectedState, 5000);
}

void TestWebAccess::oversizedRequestClosed() {
    WebServer server(Token);
    QString problem;
    QVERIFY2(server.Listen(QHostAddress::LocalHost, 0, &problem), qPrintable(problem));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.Port());
    QVERIFY(socket.waitForConnected(3000));
    socket.write("GET /?token=" + Token + " HTTP/1.1\r\nHost: x\r\nX-Filler: ");
    // The filler alone is as long as the whole limit, so with the bytes already sent the request
    // is over it. It still has no end, so the server must act on the size before the head is
    // complete.
    socket.write(QByteArray(server.Limits().requestBytes, 'a'));
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
    // Bytes received before the close can still be read from a closed socket, so a page that was
    // sent first would show up here.
    QVERIFY(!socket.readAll().contains("200 OK"));
    // The server goes on serving.
    QCOMPARE(statusOf(server.Port(), get("/?token=" + Token)), QByteArray("HTTP/1.1 200 OK"));
}

void TestWebAccess::connectionsBounded() {
    WebLimits limits;
    limits.connections = 3;
    WebServer server(Token, limits);
    QString problem;
    QVERIFY2(server.Listen(QHostAddress::LocalHost, 0, &problem), qPrintable(problem));
    std::vector<std::unique_ptr<QTcpSocket>> open;
    for (int i = 0; i < 5; ++i) {
        open.push_back(std::make_unique<QTcpSocket>());
        open.back()->connectToHost(QHostAddress::LocalHost, server.Port());
        // Succeeds for the fourth and fifth socket as well, because the system completes the
        // connection before the server decides; being over the limit shows only as a close
        // afterwards.
        QVERIFY(open.back()->waitForConnected(3000));
    }
    auto closed = [&] {
        return std::count_if(open.begin(), open.end(), [](const auto& s) {
            return s->state() == QAbstractSocket::UnconnectedState;
        });
    };
    // Five connections with room for three leave two to be closed.
    QTRY_COMPARE(closed(), 2);
    // Once one goes, a new one is taken.
    open.front()->abort();
    // The server learns of the dropped connection a little later, so a first attempt may still be
    // refused. QTRY_COMPARE calls statusOf again, with a new connection, until the page comes back
    // or the time is up.
    QTRY_COMPARE(statusOf(server.Port(), get("/?token=" + Token)), QByteArray("HTTP/1.1 200 OK"));
}

// Creates the application object that the sockets, the timers and the event processing in these
// tests depend on.
QTEST_MAIN(TestWebAccess)
#include "tst_webaccess.moc"
