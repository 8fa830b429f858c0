/*
 * Turns a window id given as text into a number, using one anchored pattern whose named groups
 * decide the base.
 */
#include "shell/WindowId.h"

#include <QRegularExpression>

std::optional<std::uint32_t> ParseWindowId(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^(?:0[xX](?<hex>[0-9A-Fa-f]+)|(?<decimal>[0-9]+))$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString hex = match.captured(u"hex");
    bool ok = false;
    const qulonglong id =
        hex.isEmpty() ? match.captured(u"decimal").toULongLong(&ok, 10) : hex.toULongLong(&ok, 16);
    // ok is false past 64 bits; 0x100000000 still converts, so the range test refuses it.
    if (!ok || id == 0 || id > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<std::uint32_t>(id);
}
