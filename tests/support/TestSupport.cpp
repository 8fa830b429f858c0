// Helpers shared by the test suites.

#include <QString>
#include <QtGlobal>

namespace {

// The offscreen platform reports every window operation it cannot do; those notes say nothing
// about the program and would bury the test output.
QtMessageHandler previousHandler = nullptr;

void quietOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (previousHandler)
        previousHandler(type, context, text);
}

void installQuietHandler() {
    previousHandler = qInstallMessageHandler(quietOffscreenNotes);
}

}  // namespace

Q_CONSTRUCTOR_FUNCTION(installQuietHandler)
