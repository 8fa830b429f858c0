#pragma once

#include "platform/Component.h"

#include <QtGlobal>
#include <exception>
#include <memory>
#include <vector>

class QCoreApplication;

class TForm;

// The running program: its title, its forms, the message loop, program-wide activation events
// and the error box that shows a platform error and lets the program go on.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;
    KELVOR_CLASS_NAME(TApplication)

    const QString& Title() const { return m_title; }
    void SetTitle(const QString& title);
    QString ExeName() const;
    TForm* MainForm() const { return m_mainForm; }

    // Creates a form owned by the application, runs its creation event and stores it in
    // reference; the first form created becomes the main form.
    template <class T>
    void CreateForm(T*& reference) {
        reference = new T(this);
        registerForm(reference);
    }
    // Shows the main form, then dispatches messages until the application terminates.
    void Run();
    void ProcessMessages();
    void Terminate();
    bool Running() const { return m_running; }

    // Shows an error in the standard error box captioned with the title.
    void HandleException(const std::exception& error);
    void ShowException(const QString& message);

    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    // Raised when the program is asked to end, before Qt closes its windows: the forms are
    // still as the user left them.
    TNotifyEvent OnTerminate;

    // Replaces the error box; for tests.
    std::function<void(const QString&)> ExceptionHook;

    // Rounds the program's scale to whole numbers, so that its pixel art stays crisp on a
    // high-density screen (1.5 doubles every pixel, 1.25 keeps them). Call before the Qt
    // application object exists.
    static void PrepareScaling();
    // Has the X connection hand the windows' pixels over its socket rather than through shared
    // memory, unless the user chose (QT_XCB_NO_MITSHM set either way). Shared memory makes the
    // program wait for the X server before every paint of a place it painted last: a round trip
    // and two wake-ups on each tick of the twin circles, where the pixels of a small change cost
    // less to send. Call before the Qt application object exists; the choice is not handed on to
    // the programs this one starts.
    static void PrepareWindowTransport();
    // Qt's application object for a program with windows, from the command line; make it after
    // PrepareScaling and before the TApplication.
    static std::unique_ptr<QCoreApplication> CreateQtApplication(int& argc, char** argv);
    // A scale-factor setting (one factor, or a ';'-separated list, entries optionally named
    // "screen=factor") with every factor rounded to a whole number of at least 1.
    static QString WholeScaleFactors(const QString& factors);

private:
    void registerForm(TForm* form);
    void applicationStateChanged(Qt::ApplicationState state);

    QString m_title;
    TForm* m_mainForm = nullptr;
    bool m_running = false;
    bool m_active = false;
};

extern TApplication* Application;

// Runs a handler the way the message loop does: a platform error is shown in the error box
// and does not end the program.
template <class F>
void Guard(F&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        if (Application)
            Application->HandleException(error);
        else
            qWarning("%s", error.what());
    }
}
