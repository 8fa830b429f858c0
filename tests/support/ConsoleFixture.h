#pragma once

#include <QString>
#include <functional>
#include <memory>

class TApplication;

// The whole program built offscreen the way its entry builds it: the application, its title,
// the launcher and the six panels, in that order. The destructor ends it again.
class ConsoleFixture {
public:
    ConsoleFixture();
    ~ConsoleFixture();
    ConsoleFixture(const ConsoleFixture&) = delete;
    ConsoleFixture& operator=(const ConsoleFixture&) = delete;

    // Shows the launcher as the message loop's start does, which runs its show event.
    void showLauncher();
    // Error boxes the program showed since the fixture was made, in order.
    const QStringList& errors() const { return *m_errors; }

private:
    std::unique_ptr<TApplication> m_application;
    std::shared_ptr<QStringList> m_errors;
};

// Answers the next modal box or dialog with fn once it is open; fn gets the modal widget.
void answerNextModal(std::function<void(class QWidget*)> fn);
// Chooses path in an open file dialog and confirms it, as typing it and pressing Return would.
void chooseFile(QWidget* dialog, const QString& path);
// The text a message box was given, carriage returns included.
QString messageText(QWidget* box);
// Clicks the button of a message box whose text (without '&') is caption.
void clickBoxButton(QWidget* box, const QString& caption);
