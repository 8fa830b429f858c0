/*
 * Checks how the version record built into the program binary is read back, through the block
 * functions and through the text getters. initTestCase loads the binary once into m_program; later
 * tests write changed copies of it into a temporary folder, using objcopy or byte edits, point the
 * getters at a copy with VersionInfoTesting::reset and compare the answers. The getters remember
 * what they have read, so a reset must come before the first getter call on a new path. Records
 * made from scratch go through RecordNode and encode, edits in place through recordStart and
 * nodeOf.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <functional>
#include <vector>

#include "BuildSettings.h"
#include "platform/VersionRecord.h"
#include "shell/VersionInfo.h"

namespace {

// What the getters answer for a value they cannot read, whether the file is missing or the record
// is damaged.
const QString kNotFound = QStringLiteral("NOT FOUND!");
const QString kCopyright = QStringLiteral("Copyright (C) 1999-2026 Dunmere Company");

QString fileVersion() {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(KELVOR_VERSION_MAJOR)
        .arg(KELVOR_VERSION_MINOR)
        .arg(KELVOR_VERSION_PATCH)
        .arg(KELVOR_VERSION_TWEAK);
}

// A file that cannot be opened gives empty bytes, just like an empty file, which is why
// initTestCase checks for emptiness.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as failure too. Truncate drops old content, so shorter bytes leave no tail
// of a longer file behind.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// QProcess::execute returns a negative number when the tool cannot start or crashes, so those
// cases give false along with a nonzero exit code. The arguments are passed as a list without a
// shell, so paths with spaces need no quoting.
bool objcopy(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("objcopy"), arguments) == 0;
}

// The block of a file's record, or empty.
QByteArray recordOf(const QString& path) {
    // Starts nonzero so that the check below proves the call has set the handle to 0.
    std::uint32_t handle = 7;
    const std::uint32_t size = GetFileVersionInfoSize(path, &handle);
    if (size == 0 || handle != 0)
        return {};
    QByteArray block(qsizetype(size), '\0');
    if (!GetFileVersionInfo(path, handle, size, block.data()))
        return {};
    return block;
}

// A node of a version record, encoded as the reader expects it (platform/VersionRecord.h).
struct RecordNode {
    QByteArray key;
    // The value's bytes exactly as stored. Text has to bring its own closing zero, since encode
    // adds none.
    QByteArray value;
    // 1 marks text and 0 a binary value.
    quint16 type = 1;
    QList<RecordNode> children;
};

// Stores the low byte first and drops what lies above 16 bits: 96 becomes 60 00 in hex. The two
// bytes must already exist in the array.
void put16(QByteArray& bytes, qsizetype at, qsizetype value) {
    bytes[at] = char(value & 0xff);
    bytes[at + 1] = char((value >> 8) & 0xff);
}

void pad4(QByteArray& bytes) {
    while (bytes.size() % 4 != 0)
        bytes.append('\0');
}

// Lays out a node as header, key with its zero, padding, value and then the children, encoded
// recursively. For the key ProductVersion that is 6 + 14 + 1 = 21 bytes, padded to 24, so an
// 8-byte value makes a node of 32 bytes.
QByteArray encode(const RecordNode& node) {
    // Room for the three 16-bit header fields, filled in last because the length is known only
    // once the children are in.
    QByteArray bytes(6, '\0');
    bytes += node.key + '\0';
    pad4(bytes);
    bytes += node.value;
    for (const RecordNode& child : node.children) {
        // Padding goes in front of a child and not behind it, so a node's length leaves out the
        // gap to its next sibling. Since a child starts at a multiple of 4, its own padding,
        // counted from its start, also fits the whole record.
        pad4(bytes);
        bytes += encode(child);
    }
    put16(bytes, 0, bytes.size());
    put16(bytes, 2, node.value.size());
    put16(bytes, 4, node.type);
    return bytes;
}

// A record whose one table holds the given values.
QByteArray recordWith(const QList<RecordNode>& values) {
    const RecordNode table{"040904E4", {}, 1, values};
    const RecordNode strings{"StringFileInfo", {}, 1, {table}};
    return encode(RecordNode{"VS_VERSION_INFO", {}, 0, {strings}});
}

// Where the program's record starts: the key with its padding and the fixed part's signature
// (the reader's own text of the key lies elsewhere in the program), less the node's header.
qsizetype recordStart(const QByteArray& program) {
    return program.indexOf(QByteArray("VS_VERSION_INFO\0\0\0\xbd\x04\xef\xfe", 22)) - 6;
}

// The node of a value in the program's record, found by its key; its header lies 6 bytes
// before the key.
qsizetype nodeOf(const QByteArray& program, const char* key) {
    return program.indexOf(QByteArray(key) + '\0', recordStart(program)) - 6;
}

// Reads back the length that put16 stores. The casts to quint8 matter where char is signed: a byte
// of 0x80 or more would otherwise turn negative and spoil the result.
qsizetype lengthOf(const QByteArray& bytes, qsizetype node) {
    return qsizetype(quint8(bytes[node])) | (qsizetype(quint8(bytes[node + 1])) << 8);
}

using Edit = std::function<void(QByteArray&)>;

// 96 bytes: ProductVersion is a binary value without a zero that ends where the record ends,
// so a reader that takes it for text runs off the end of the block.
QByteArray craftedRecord() {
    // The 96 bytes are 24 for the root up to its child, 24 for StringFileInfo, 16 for the table,
    // 24 for the value's header and key, and 8 for the value itself.
    return recordWith({RecordNode{"ProductVersion", "VVVVVVVV", 0, {}}});
}

}  // namespace

class TestVersionInfo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void programCarriesTheRecord();
    void recordValues_data();
    void recordValues();
    void tooSmallBlockIsRefused();
    void copies_data();
    void copies();
    void readOncePerRun();
    void recordsInProgram_data();
    void recordsInProgram();
    void valueWithoutZeroIsNoText();
    void damagedValues_data();
    void damagedValues();

private:
    // A copy of the program at name, changed by edit.
    QString copyOfProgram(const QString& name);
    // A copy of the program at name that carries record in place of its own.
    QString programWithRecord(const QString& name, const QByteArray& record);

    // Holds the copies the tests make and removes them when the test object is destroyed.
    QTemporaryDir m_dir;
    // The built program's bytes, unchanged after initTestCase; tests edit copies so that no row
    // sees another row's damage.
    QByteArray m_program;
};

void TestVersionInfo::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_program = readAll(QStringLiteral(KELVOR_BINARY));
    QVERIFY(!m_program.isEmpty());
}

// Runs after each test function and each data row, so the path and remembered values of one do not
// reach the next.
void TestVersionInfo::cleanup() {
    VersionInfoTesting::reset();
}

// Returns an empty path when the copy could not be written; callers test for that or let the
// following step fail.
QString TestVersionInfo::copyOfProgram(const QString& name) {
    const QString path = m_dir.filePath(name);
    return writeAll(path, m_program) ? path : QString();
}

// Has objcopy replace the content of the .kelvor_version section in the copy with the bytes of a
// side file. The name becomes a file name, and callers pass their row's tag, so a tag must not
// contain a slash.
QString TestVersionInfo::programWithRecord(const QString& name, const QByteArray& record) {
    const QString recordFile = m_dir.filePath(name + QStringLiteral(".record"));
    const QString path = copyOfProgram(name);
    if (path.isEmpty() || !writeAll(recordFile, record) ||
        !objcopy({QStringLiteral("--update-section"),
                  QStringLiteral(".kelvor_version=") + recordFile, path}))
        return {};
    return path;
}

void TestVersionInfo::programCarriesTheRecord() {
    VersionInfoTesting::reset(QStringLiteral(KELVOR_BINARY));
    QCOMPARE(GetProductVersion(), QStringLiteral("Vestrel"));
    QCOMPARE(GetFileVersion(), fileVersion());
    QCOMPARE(GetLegalCopyright(), kCopyright);
}

// The expected bytes include the closing zero, because the length that VerQueryValue reports
// counts it. An empty value stands for a lookup that has to fail.
void TestVersionInfo::recordValues_data() {
    QTest::addColumn<QString>("subBlock");
    QTest::addColumn<QByteArray>("value");
    const QString table = QStringLiteral("\\StringFileInfo\\040904E4\\");
    auto text = [](const char* value) { return QByteArray(value, qsizetype(strlen(value)) + 1); };
    QTest::newRow("ProductVersion") << table + QStringLiteral("ProductVersion") << text("Vestrel");
    QTest::newRow("FileVersion") << table + QStringLiteral("FileVersion")
                                 << (fileVersion().toLatin1() + '\0');
    QTest::newRow("LegalCopyright")
        << table + QStringLiteral("LegalCopyright") << (kCopyright.toLatin1() + '\0');
    QTest::newRow("CompanyName") << table + QStringLiteral("CompanyName")
                                 << text("Dunmere Company");
    QTest::newRow("ProductName") << table + QStringLiteral("ProductName")
                                 << text("KELVOR Console Simulator");
    QTest::newRow("OriginalFilename")
        << table + QStringLiteral("OriginalFilename") << text("kelvor-console");
    QTest::newRow("key in other case")
        << table + QStringLiteral("productversion") << text("Vestrel");
    // Two 16-bit numbers, low byte first: 0x0409 and 0x04E4, which together spell the table's name
    // 040904E4.
    QTest::newRow("translation list")
        << QStringLiteral("\\VarFileInfo\\Translation") << QByteArray("\x09\x04\xe4\x04", 4);
    QTest::newRow("missing value") << table + QStringLiteral("LegalTrademarks") << QByteArray();
    QTest::newRow("other table") << QStringLiteral("\\StringFileInfo\\040704E4\\ProductVersion")
                                 << QByteArray();
    QTest::newRow("path past a value")
        << table + QStringLiteral("ProductVersion\\More") << QByteArray();
}

void TestVersionInfo::recordValues() {
    QFETCH(QString, subBlock);
    QFETCH(QByteArray, value);
    const QByteArray block = recordOf(QStringLiteral(KELVOR_BINARY));
    QVERIFY(!block.isEmpty());
    const char* found = nullptr;
    std::uint32_t length = 0;
    const bool ok = VerQueryValue(block.constData(), subBlock, &found, &length);
    QCOMPARE(ok, !value.isEmpty());
    // The result points into the block and comes with a length, so the bytes are compared by
    // length and not as a zero-ended string.
    if (ok)
        QCOMPARE(QByteArray(found, qsizetype(length)), value);

    // A lone backslash asks for the root's own value, the fixed part, which must be there whatever
    // the row looked up.
    QVERIFY(VerQueryValue(block.constData(), QStringLiteral("\\"), &found, &length));
    QCOMPARE(length, 52u);
    QCOMPARE(QByteArray(found, 4), QByteArray("\xbd\x04\xef\xfe", 4));
}

void TestVersionInfo::tooSmallBlockIsRefused() {
    const QString path = QStringLiteral(KELVOR_BINARY);
    const std::uint32_t size = GetFileVersionInfoSize(path, nullptr);
    QVERIFY(size > 0);
    QByteArray block(qsizetype(size), '\0');
    // One byte less than the record needs is already refused; nothing is cut to fit.
    QVERIFY(!GetFileVersionInfo(path, 0, size - 1, block.data()));
    QVERIFY(!GetFileVersionInfo(path, 0, size, nullptr));
}

// Makes the files once, before the first row of copies runs; the rows then carry just their paths
// and expected answers.
void TestVersionInfo::copies_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("copyright");
    QVERIFY(m_dir.isValid());
    const QString removed = copyOfProgram(QStringLiteral("removed"));
    QVERIFY(objcopy({QStringLiteral("--remove-section=.kelvor_version"), removed}));
    const QString stripped = copyOfProgram(QStringLiteral("stripped"));
    QVERIFY(objcopy({QStringLiteral("--strip-all"), stripped}));
    // objcopy writes to a new file here, which leaves the built program untouched. The result has
    // 32-bit ELF headers, whose fields differ in size and place from the 64-bit ones, and it is
    // read but not run.
    const QString narrow = m_dir.filePath(QStringLiteral("32-bit"));
    QVERIFY(objcopy({QStringLiteral("-O"), QStringLiteral("elf32-x86-64"),
                     QStringLiteral(KELVOR_BINARY), narrow}));

    const QString pipe = m_dir.filePath(QStringLiteral("pipe"));
    // Opening a pipe for reading normally blocks until a writer comes, so a reader that opened it
    // like a plain file would hang this test.
    QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    const QString notElf = m_dir.filePath(QStringLiteral("text"));
    QVERIFY(writeAll(notElf, "This is not a program.\n"));
    const QString empty = m_dir.filePath(QStringLiteral("empty"));
    QVERIFY(writeAll(empty, {}));
    QString deep = m_dir.path();
    // Each added folder name has 35 characters, well below the usual limit of 255 for a single
    // name, so only the path as a whole is long.
    while (deep.size() < 300)
        deep += QStringLiteral("/a-folder-name-to-make-the-path-long");
    QVERIFY(QDir().mkpath(deep));
    const QString longPath = deep + QStringLiteral("/kelvor-console");
    QVERIFY(writeAll(longPath, m_program));

    const QString file = fileVersion();
    QTest::newRow("path over 255 characters") << longPath << "Vestrel" << file << kCopyright;
    QTest::newRow("32-bit program") << narrow << "Vestrel" << file << kCopyright;
    QTest::newRow("symbols stripped") << stripped << "Vestrel" << file << kCopyright;
    const QStringList broken = {removed, notElf, empty, m_dir.path(), m_dir.filePath("missing"),
                                pipe};
    // Matched to broken by position, so an entry added to one list needs its partner at the same
    // place in the other.
    const char* names[] = {"record removed", "not a program", "empty file",
                           "folder",         "missing file",  "named pipe"};
    for (qsizetype i = 0; i < broken.size(); ++i)
        QTest::newRow(names[i]) << broken[i] << kNotFound << kNotFound << kNotFound;
}

void TestVersionInfo::copies() {
    QFETCH(QString, path);
    QFETCH(QString, product);
    QFETCH(QString, version);
    QFETCH(QString, copyright);
    QVERIFY(!path.isEmpty());
    VersionInfoTesting::reset(path);
    QCOMPARE(GetProductVersion(), product);
    QCOMPARE(GetFileVersion(), version);
    QCOMPARE(GetLegalCopyright(), copyright);
}

void TestVersionInfo::readOncePerRun() {
    const QString path = copyOfProgram(QStringLiteral("changing"));
    VersionInfoTesting::reset(path);
    QCOMPARE(GetFileVersion(), fileVersion());
    QVERIFY(QFile::remove(path));
    QCOMPARE(GetProductVersion(), QStringLiteral("Vestrel"));
    QCOMPARE(GetLegalCopyright(), kCopyright);
    QCOMPARE(GetFileVersion(), fileVersion());

    // A failed first read is not repeated either.
    VersionInfoTesting::reset(path);
    QCOMPARE(GetProductVersion(), kNotFound);
    QVERIFY(writeAll(path, m_program));
    QCOMPARE(GetProductVersion(), kNotFound);
}

void TestVersionInfo::recordsInProgram_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("copyright");
    // Adds the closing zero that encode leaves out, so an empty value still takes one byte.
    const auto text = [](const char* name, const QByteArray& value) {
        return RecordNode{name, value + '\0', 1, {}};
    };
    QTest::newRow("binary value without a zero at the record's end")
        << craftedRecord() << kNotFound << kNotFound;
    QTest::newRow("code page 1252 text")
        << recordWith({text("ProductVersion", "Vestrel\x99"), text("LegalCopyright",
                                                                   "\x93"
                                                                   "Dunmere\x94 \x96 \xA9 \x80")})
        << QStringLiteral("Vestrel\u2122")
        << QStringLiteral("\u201CDunmere\u201D \u2013 \u00A9 \u20AC");
    QTest::newRow("binary value with a zero is text up to it")
        << recordWith({RecordNode{"ProductVersion", QByteArray("Vestrel\0junk", 12), 0, {}}})
        << "Vestrel" << kNotFound;
    QTest::newRow("text ends at its first zero")
        << recordWith({text("LegalCopyright", QByteArray("Dunmere\0Company", 15))}) << kNotFound
        << "Dunmere";
    // A value that is present but empty reads as empty text and not as the not-found text.
    QTest::newRow("empty value") << recordWith({text("ProductVersion", {})}) << "" << kNotFound;
}

void TestVersionInfo::recordsInProgram() {
    QFETCH(QByteArray, record);
    QFETCH(QString, product);
    QFETCH(QString, copyright);
    const QString path = programWithRecord(QString::fromLatin1(QTest::currentDataTag()), record);
    QVERIFY(!path.isEmpty());
    QCOMPARE(GetFileVersionInfoSize(path, nullptr), std::uint32_t(record.size()));
    VersionInfoTesting::reset(path);
    QCOMPARE(GetProductVersion(), product);
    QCOMPARE(GetLegalCopyright(), copyright);
    // No row's record holds a FileVersion, so this getter has to miss even where the others
    // succeed.
    QCOMPARE(GetFileVersion(), kNotFound);
}

void TestVersionInfo::valueWithoutZeroIsNoText() {
    // The block is exactly as large as the record, so a read past it is a read past the heap
    // block, which the address sanitizer reports.
    const QString path = programWithRecord(QStringLiteral("crafted"), craftedRecord());
    QVERIFY(!path.isEmpty());
    const std::uint32_t size = GetFileVersionInfoSize(path, nullptr);
    QCOMPARE(size, 96u);
    std::vector<unsigned char> block(size);
    QVERIFY(GetFileVersionInfo(path, 0, size, block.data()));
    const char* value = nullptr;
    std::uint32_t length = 0;
    QVERIFY(VerQueryValue(block.data(),
                          QStringLiteral("\\StringFileInfo\\040904E4\\ProductVersion"), &value,
                          &length));
    // The block function still hands out the eight bytes, since a binary value needs no zero;
    // turning them down as text is up to the getters, as the first row of recordsInProgram shows.
    QCOMPARE(QByteArray(value, length), QByteArray("VVVVVVVV"));
    // The value starts at byte 88 and ends at 96, right at the block's end, so there is no spare
    // byte that could pass for a closing zero.
    QCOMPARE(static_cast<const void*>(value + length),
             static_cast<const void*>(block.data() + block.size()));
}

void TestVersionInfo::damagedValues_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("copyright");
    const QString file = fileVersion();
    // Searches from the record's start so that the same text elsewhere in the program stays as it
    // is. The replacements used here keep the length, so no offset or length field moves.
    const auto replace = [](QByteArray& b, const QByteArray& from, const QByteArray& to) {
        b.replace(b.indexOf(from, recordStart(b)), from.size(), to);
    };
    QTest::newRow("value renamed")
        << Edit([&](QByteArray& b) { replace(b, "ProductVersion", "ProductVersioX"); }) << kNotFound
        << file << kCopyright;
    // These edits damage the file or the nodes that lead to the values, so all three values are
    // lost together.
    const QList<std::pair<const char*, Edit>> blanking = {
        {"cut inside the record", [](QByteArray& b) { b.truncate(recordStart(b) + 100); }},
        {"cut inside the header", [](QByteArray& b) { b.truncate(40); }},
        {"section table cut", [](QByteArray& b) { b.truncate(b.size() - 200); }},
        {"root longer than record", [](QByteArray& b) { put16(b, recordStart(b), 0xffff); }},
        {"zero-length node", [](QByteArray& b) { put16(b, nodeOf(b, "040904E4"), 0); }},
        {"no 040904E4 table", [&](QByteArray& b) { replace(b, "040904E4", "040704E4"); }},
    };
    for (const auto& [name, edit] : blanking)
        QTest::newRow(name) << edit << kNotFound << kNotFound << kNotFound;
    // ProductVersion comes last in its table: a check on it guards nothing else.
    QTest::newRow("text without its zero")
        << Edit([](QByteArray& b) { b[b.indexOf("Vestrel", recordStart(b)) + 7] = 'X'; })
        << kNotFound << file << kCopyright;
    QTest::newRow("value length past its node")
        << Edit([](QByteArray& b) { put16(b, nodeOf(b, "ProductVersion") + 2, 0x40); }) << kNotFound
        << file << kCopyright;
    QTest::newRow("value node longer than its table") << Edit([](QByteArray& b) {
        const qsizetype node = nodeOf(b, "ProductVersion");
        put16(b, node, lengthOf(b, node) + 8);
    }) << kNotFound << file << kCopyright;
    // The table then starts inside its parent and runs on past it.
    QTest::newRow("table longer than its parent")
        << Edit([](QByteArray& b) { put16(b, nodeOf(b, "StringFileInfo"), 40); }) << kNotFound
        << kNotFound << kNotFound;
    QTest::newRow("unread value of an unknown type")
        << Edit([](QByteArray& b) { put16(b, nodeOf(b, "CompanyName") + 4, 7); }) << "Vestrel"
        << file << kCopyright;
    QTest::newRow("unread binary value without its zero") << Edit([](QByteArray& b) {
        const qsizetype node = nodeOf(b, "Comments");
        put16(b, node + 4, 0);
        b[b.indexOf("machine", node) + 7] = 'X';
    }) << "Vestrel" << file << kCopyright;
}

void TestVersionInfo::damagedValues() {
    QFETCH(Edit, edit);
    QFETCH(QString, product);
    QFETCH(QString, version);
    QFETCH(QString, copyright);
    // A copy, so the edit leaves m_program whole for the next row.
    QByteArray bytes = m_program;
    edit(bytes);
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(writeAll(path, bytes));
    VersionInfoTesting::reset(path);
    QCOMPARE(GetProductVersion(), product);
    QCOMPARE(GetFileVersion(), version);
    QCOMPARE(GetLegalCopyright(), copyright);
}

// Runs without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestVersionInfo)
#include "tst_versioninfo.moc"
