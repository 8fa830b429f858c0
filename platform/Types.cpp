/*
 * Converts stored colour numbers to QColor and back, reading system colours from the application's
 * palette at each call.
 */
#include "platform/Types.h"

#include <QGuiApplication>
#include <QPalette>

QColor toQColor(TColor color) {
    if (color < 0) {
        const QPalette palette = QGuiApplication::palette();
        // The low byte picks the role: 0x8000000F gives 0x0F, so Button; an unlisted byte gets
        // Window.
        switch (static_cast<std::uint32_t>(color) & 0xFFu) {
            case 0x08:
                return palette.color(QPalette::WindowText);
            case 0x0F:
                return palette.color(QPalette::Button);
            default:
                return palette.color(QPalette::Window);
        }
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor fromQColor(const QColor& color) {
    return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}
