// Start-up time (process start to launcher shown) and resident memory with all seven windows
// created, for the console and for a bare Qt program with the same windows, side by side.
// Needs an X display with a window manager (DISPLAY). Prints the figures; asserts nothing.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Launches a program, polls the window manager's list of windows until one with the expected title
// is visible, then reads the process's resident memory and kills it. One such launch yields a Run,
// whose -1 values mean that the window did not appear in time or the memory could not be read. The
// main function launches the console and the bare program in turn, collects their figures
// separately and compares the medians. The polling uses an xcb connection of its own, opened and
// closed within each launch.
struct Run {
    double startMs = -1;
    double rssKiB = -1;
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    // The 0 asks the server to create the atom if it does not exist yet, so the lookup also works
    // before any window has used the name.
    auto cookie = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

// True once a mapped client window with this title is listed by the window manager.
bool titleShown(xcb_connection_t* c, xcb_window_t root, xcb_atom_t clientList, xcb_atom_t wmName,
                xcb_atom_t utf8, const QByteArray& title) {
    auto listCookie = xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 1024);
    xcb_get_property_reply_t* list = xcb_get_property_reply(c, listCookie, nullptr);
    if (!list)
        return false;
    // The length is in bytes and a window id takes 4, so 12 bytes are three windows. If the
    // property is missing the length is 0 and the loop does not run.
    const int count = xcb_get_property_value_length(list) / 4;
    auto* windows = static_cast<xcb_window_t*>(xcb_get_property_value(list));
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        auto nameCookie = xcb_get_property(c, 0, windows[i], wmName, utf8, 0, 256);
        xcb_get_property_reply_t* name = xcb_get_property_reply(c, nameCookie, nullptr);
        // A window may close between the two requests; the reply is then null and the search goes
        // on with the next one.
        if (name) {
            // The property's text has no closing null, so the length is passed. The comparison is
            // exact: a title with anything added does not match.
            const QByteArray text(static_cast<const char*>(xcb_get_property_value(name)),
                                  xcb_get_property_value_length(name));
            if (text == title) {
                auto attrCookie = xcb_get_window_attributes(c, windows[i]);
                xcb_get_window_attributes_reply_t* attr =
                    xcb_get_window_attributes_reply(c, attrCookie, nullptr);
                // Viewable means that the window and all its ancestors are mapped, so a window
                // that has its title but is still hidden does not stop the clock.
                found = attr && attr->map_state == XCB_MAP_STATE_VIEWABLE;
                free(attr);
            }
            free(name);
        }
    }
    // The windows pointer refers into this reply, so it can be freed only after the loop.
    free(list);
    return found;
}

double residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    }
    // Reached when the status has no such line, as for a process that has ended but has not been
    // waited for.
    return -1;
}

Run measure(const QString& program, const QByteArray& title, const QStringList& env) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t wmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Splits at the first '=' and keeps the rest whole, so a value may contain further '=' signs.
    for (const QString& pair : env)
        environment.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    // Started before the launch, so that creating the process and loading its libraries count as
    // start-up time.
    clock.start();
    process.start(program, {});
    Run run;
    while (clock.elapsed() < 10000) {
        if (titleShown(c, root, clientList, wmName, utf8, title)) {
            run.startMs = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
        // Sets the resolution: the time found can be late by about this half millisecond plus the
        // length of one query.
        QThread::usleep(500);
    }
    // Let the first paint and any deferred work settle before reading the memory.
    QThread::msleep(700);
    run.rssKiB = residentKiB(process.processId());
    process.kill();
    // Waits for the killed process to go, so that it does not compete with the next launch for the
    // machine.
    process.waitForFinished(3000);
    xcb_disconnect(c);
    return run;
}

// Sorts its own copy, so the caller's order stays. Nine values give index 4, the middle one; an
// even number gives the upper of the two middle ones, so 1, 2, 3, 4 yields 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_startup: needs an X display with a window manager\n");
        return 1;
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    const QString console = QStringLiteral(KELVOR_BINARY);
    const QString bare = QStringLiteral(KELVOR_BUILD_DIR "/bench/bare_seven_windows");
    // Both programs and all rounds share this folder, so a later launch sees whatever an earlier
    // one has left there.
    const QStringList env = {QStringLiteral("XDG_CONFIG_HOME=/tmp/kelvor-bench-config")};
    std::vector<double> consoleMs, bareMs, consoleRss, bareRss;
    for (int i = 0; i < rounds; ++i) {
        // Alternate, so that both see the same machine load.
        const Run a = measure(console, "Main Console from a Vestrel KELVOR", env);
        const Run b = measure(bare, "Bare Seven Windows", env);
        consoleMs.push_back(a.startMs);
        bareMs.push_back(b.startMs);
        consoleRss.push_back(a.rssKiB);
        bareRss.push_back(b.rssKiB);
    }
    // The median keeps one slow launch, such as a first one that reads from a cold disk, from
    // shifting the result as it would shift a mean.
    const double cMs = median(consoleMs), bMs = median(bareMs);
    const double cRss = median(consoleRss), bRss = median(bareRss);
    // A ratio above 1 means that the console is slower: 180 ms against 150 ms prints 1.20.
    std::printf("start-up to launcher shown (median of %d): console %.1f ms, bare Qt %.1f ms, "
                "ratio %.2f\n",
                rounds, cMs, bMs, cMs / bMs);
    std::printf("resident memory, seven windows created: console %.0f KiB, bare Qt %.0f KiB, "
                "difference %.0f KiB\n",
                cRss, bRss, cRss - bRss);
    return 0;
}
