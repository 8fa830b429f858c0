#pragma once

#include <Qt>

#include <functional>
#include <memory>

class TForm;
class TPictureWindow;

// A key combination heard in the program's windows before any control there sees it: in every
// window of the program, until Watch names the windows it is heard in. The key press goes no
// further; the handler runs once the press is handled, so it may open a dialog.
class TApplicationShortCut {
public:
    TApplicationShortCut(QKeyCombination keys, std::function<void()> handler);
    ~TApplicationShortCut();
    TApplicationShortCut(const TApplicationShortCut&) = delete;
    TApplicationShortCut& operator=(const TApplicationShortCut&) = delete;

    void Watch(TForm* form);
    void Watch(const TPictureWindow& window);

private:
    class Filter;
    std::unique_ptr<Filter> m_filter;
};

// Hides the pointer after a spell without movement over the windows it watches, and shows it
// at the next movement anywhere in the program; shown again when this goes.
class TIdlePointer {
public:
    // Starts counting at once.
    explicit TIdlePointer(int idleMs);
    ~TIdlePointer();
    TIdlePointer(const TIdlePointer&) = delete;
    TIdlePointer& operator=(const TIdlePointer&) = delete;

    void Watch(TForm* form);
    void Watch(const TPictureWindow& window);

private:
    class Filter;
    std::unique_ptr<Filter> m_filter;
};

// Tells when one of the windows it watches takes the keyboard focus, once the focus is there.
class TFocusWatch {
public:
    explicit TFocusWatch(std::function<void()> handler);
    ~TFocusWatch();
    TFocusWatch(const TFocusWatch&) = delete;
    TFocusWatch& operator=(const TFocusWatch&) = delete;

    void Watch(TForm* form);
    void Watch(const TPictureWindow& window);

private:
    class Filter;
    std::unique_ptr<Filter> m_filter;
};
