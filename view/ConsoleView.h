#pragma once

#include "view/ConsolePicture.h"

#include <memory>

class TPanelFrame;
class TPictureWindow;

// The console view: one ordinary window that shows the six panels round the ring, live, and
// lets the user play them there as on their own windows.
class ConsoleView {
public:
    explicit ConsoleView(const PanelRing& panels);
    ~ConsoleView();
    ConsoleView(const ConsoleView&) = delete;
    ConsoleView& operator=(const ConsoleView&) = delete;

    static constexpr const char* Title = "KELVOR Console";

    const ConsolePicture& Picture() const { return *m_picture; }
    TPictureWindow& Window() const { return *m_window; }
    // A size that shows the ring at a whole window's worth of a screen of that size.
    static QSize PreferredSize(const QSize& screen);

private:
    std::unique_ptr<ConsolePicture> m_picture;
    std::unique_ptr<TPictureWindow> m_window;
    // The panel whose keys the view's keys are: Panel Six, of the F9 inspector.
    TPanelFrame* m_keyPanel = nullptr;
};
