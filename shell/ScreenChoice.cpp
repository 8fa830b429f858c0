/*
 * Answers questions about the screens from Qt's current list, read afresh on each call, so the
 * application object must exist first. Nothing is cached; the QScreen pointers belong to Qt and go
 * when a screen is unplugged.
 */
#include "shell/ScreenChoice.h"

#include <QGuiApplication>
#include <QScreen>

ScreenArea AreaOf(const QScreen* screen) {
    return {screen->name(), screen->geometry(), screen->availableGeometry()};
}

std::vector<ScreenArea> Screens() {
    std::vector<ScreenArea> screens;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        screens.push_back(AreaOf(primary));
    for (QScreen* screen : QGuiApplication::screens()) {
        // The primary screen is already at the front and must not appear twice.
        if (screen != primary)
            screens.push_back(AreaOf(screen));
    }
    return screens;
}

QScreen* FindScreen(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

QString ScreenNames() {
    QStringList names;
    for (const ScreenArea& screen : Screens())
        names << screen.name;
    return names.join(QStringLiteral(", "));
}

QScreen* ChosenScreen(const QString& name) {
    // An empty or unknown name falls back silently.
    QScreen* named = name.isEmpty() ? nullptr : FindScreen(name);
    return named ? named : QGuiApplication::primaryScreen();
}
