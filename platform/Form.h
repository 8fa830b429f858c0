#pragma once

#include "platform/WinControl.h"

#include <QFont>
#include <QImage>
#include <QPolygon>
#include <QRegion>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class FormWindow;
class QMenuBar;
class QScreen;
class TForm;
class TMainMenu;

enum class TFormBorderStyle { bsNone, bsSizeable };
enum class TWindowState { wsNormal, wsMinimized, wsFullScreen };
// Where the window system keeps a window among the desktop's other windows.
enum class TWindowLayer { Normal, Above, Below };

// A watch on a form's controls, from TForm::WatchControls: the watcher is called until the
// watch ends, which it does when the handle goes (or Stop). It knows whether its form is still
// there, so a room that holds it learns when a form is gone without holding the form's window.
class TControlWatch {
public:
    TControlWatch() = default;
    TControlWatch(TControlWatch&& other) noexcept;
    TControlWatch& operator=(TControlWatch&& other) noexcept;
    ~TControlWatch();

    // Whether the form it watches still exists.
    bool FormExists() const { return !m_form.expired(); }
    void Stop();

private:
    friend class TForm;
    TControlWatch(std::weak_ptr<TForm*> form, int key) : m_form(std::move(form)), m_key(key) {}

    std::weak_ptr<TForm*> m_form;
    int m_key = 0;
};

// A top-level window. Its client area holds the controls; a main menu sits above it.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;
    KELVOR_CLASS_NAME(TForm)

    bool IsForm() const override { return true; }

    // The top-level window; the client widget (Widget()) lies inside it.
    QWidget* Window();

    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    void SetClientSize(int width, int height);
    // Places the window's top-left corner on the screen, even where it already is, so that the
    // window system keeps it there when the window is first shown.
    void MoveTo(int left, int top);
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetFont(const QFont& font);
    void SetIcon(const QImage& icon);
    const QImage& Icon() const { return m_icon; }
    TMainMenu* Menu() const { return m_menu; }
    void SetMenu(TMainMenu* menu);
    QMenuBar* MenuBar() const { return m_menuBar; }
    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool preview) { m_keyPreview = preview; }
    // The control of this window that holds the focus, or null.
    TWinControl* ActiveControl() const;

    // wsFullScreen covers the form's screen (SetScreen) with the client area, without a frame.
    void SetWindowState(TWindowState state);
    // The screen the window goes to when it is next shown or made full screen.
    void SetScreen(QScreen* screen);
    // Whether the window system shows the window now (mapped and not covered whole); OnExposed
    // is raised each time that becomes so.
    bool Exposed() const;
    void SetWindowLayer(TWindowLayer layer);
    // Keeps the window above parent, as a dialog stays above its owner, wherever the focus goes.
    void SetPopupParent(TForm* parent);

    // Cuts the window to a polygon (alternate fill); outside it nothing is drawn or clicked.
    void SetWindowRgn(const QPolygon& polygon);
    // The window's region in its own coordinates; empty while the whole window counts.
    QRegion WindowRgn() const;

    // Whether the window system places and moves the windows itself (a Wayland compositor):
    // a form's place is then only asked for, and MoveTo and SetLeft may change nothing.
    static bool WindowSystemPlacesForms();
    // Where forms cannot move themselves, hands the pointer's drag to the window system's own
    // move of this window, from within the press that starts it; returns whether it took it.
    // Elsewhere, and for input from a picture of the form, does nothing and returns false.
    bool StartWindowSystemMove();

    // Visible and brought to the front, activated.
    void Show() override;
    // Puts the window under the program's other windows.
    void SendToBack();
    void Hide() override;
    // Asks OnCloseQuery; if allowed raises OnClose and hides the form, or ends the program
    // for the main form.
    void Close();
    bool CloseQuery();
    // Takes the client-area image now and prints it as one page at its 96-dpi size. Returns
    // before the print system has the job; a failure shows in the error box when it is known.
    void Print();
    // The client area painted into a picture filled with the window's colour; the window's
    // region is not applied.
    QImage GetFormImage();

    // Runs OnCreate; called once the form's contents exist.
    void DoCreate();

    // Whether minimising the main form takes the other shown forms off the screen until it is
    // restored (the default). Switched off, they stay where they are.
    static void SetMinimizeTakesForms(bool takes);
    static bool MinimizeTakesForms();

    // Tells whoever watches the form that a windowless control on it changed its look, for
    // whatever cause: the user, a timer, a call from outside. Raised as the control asks to be
    // redrawn, also while the form is hidden; area is in the form's client coordinates.
    using ControlChangeWatcher = std::function<void(TControl* control, const QRect& area)>;
    // Watchers are called in the order they came, for as long as their watch lasts.
    [[nodiscard]] TControlWatch WatchControls(ControlChangeWatcher watcher);
    void ControlChanged(TControl* control, const QRect& area);

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnExposed;
    // Raised, after the window system's news is handled, when the window has moved or changed
    // size, or the window manager has told a new frame round it: FrameRect may differ.
    TNotifyEvent OnFrameChanged;
    TNotifyEvent OnDestroy;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;

    // The window's place with the window manager's frame round it, as far as it is known.
    QRect FrameRect() const;

    // A key pressed or released in another window of the program that stands for this form
    // (the console view): handled as in the form's own window. Whether the form took it.
    bool KeyFromElsewhere(bool press, int qtKey, Qt::KeyboardModifiers modifiers) {
        return windowKey(press, qtKey, modifiers);
    }

    void SetVisible(bool visible) override;
    // Raises OnDestroy while the form is still whole: its owner calls this before deleting it.
    void BeforeDestruction() override;

protected:
    QWidget* CreateWidget() override;
    void InitWidget(QWidget* widget) override;
    void BoundsChanged(const QRect& old) override;
    void VisibleChanged() override;

private:
    friend class FormWindow;
    friend class TControlWatch;
    void stopWatchingControls(int key);
    void windowExposed();
    void windowFrameChanged();
    void windowMoved();
    void windowActivationChanged(bool active);
    void windowHidden();
    void windowStateChanged();
    void mainFormMinimized();
    void mainFormRestored();
    void hideWithMainForm();
    void showWithMainForm();
    static void makeActiveForm(TForm* form);
    bool windowCloseRequested();
    bool windowKey(bool press, int qtKey, Qt::KeyboardModifiers modifiers);

    FormWindow* m_window = nullptr;
    QMenuBar* m_menuBar = nullptr;
    TMainMenu* m_menu = nullptr;
    QString m_caption;
    TFormBorderStyle m_borderStyle = TFormBorderStyle::bsSizeable;
    QImage m_icon;
    bool m_keyPreview = false;
    bool m_destroying = false;
    bool m_minimized = false;
    // Shown, but its window is off the screen while the main form is minimised.
    bool m_hiddenWithMainForm = false;
    std::vector<std::pair<int, ControlChangeWatcher>> m_watchers;
    int m_nextWatcherKey = 1;
    // Watches hold it weakly: it goes with the form's window.
    std::shared_ptr<TForm*> m_alive = std::make_shared<TForm*>(this);
};
