#include "platform/Form.h"

#include "platform/Application.h"
#include "platform/FormWindow.h"
#include "platform/KeyCodes.h"
#include "platform/Menus.h"
#include "platform/Printer.h"
#include "platform/Screen.h"
#include "platform/WinControlWidget.h"

#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The program's active form: it keeps that place while another program is active, and loses it
// when another form of the program becomes active or when it is hidden or closed.
TForm* activeForm = nullptr;

bool minimizeTakesForms = true;

}  // namespace

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
    SetVisibleSilently(false);
    SetColor(clBtnFace);
    Widget();
    if (Screen)
        Screen->AddForm(this);
}

TForm::~TForm() {
    m_destroying = true;
    if (activeForm == this)
        activeForm = nullptr;
    if (Screen)
        Screen->RemoveForm(this);
    DestroyComponents();
    m_alive.reset();
    delete m_window;
}

void TForm::BeforeDestruction() {
    if (m_destroying)
        return;
    m_destroying = true;
    if (OnDestroy)
        Guard([this] { OnDestroy(this); });
}

QWidget* TForm::CreateWidget() {
    m_window = new FormWindow(this);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* client = new WinControlWidget(this, m_window);
    layout->addWidget(client, 1);
    return client;
}

void TForm::InitWidget(QWidget*) {
    // The native window is made when the form is first shown: a frame placed before then
    // lands where the form says, frame included.
}

QWidget* TForm::Window() {
    return m_window;
}

void TForm::SetCaption(const QString& caption) {
    m_caption = caption;
    m_window->setWindowTitle(caption);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    m_borderStyle = style;
    Qt::WindowFlags flags = Qt::Window;
    if (style == TFormBorderStyle::bsNone)
        flags |= Qt::FramelessWindowHint;
    const bool visible = m_window->isVisible();
    m_window->setWindowFlags(flags);
    if (visible)
        m_window->show();
}

void TForm::SetClientSize(int width, int height) {
    const int menuHeight = m_menuBar ? m_menuBar->sizeHint().height() : 0;
    // A sizeable form's client area follows its frame, its controls keeping their places.
    if (m_borderStyle == TFormBorderStyle::bsNone)
        Widget()->setFixedSize(width, height);
    else
        Widget()->resize(width, height);
    m_window->resize(width, height + menuHeight);
    if (m_borderStyle == TFormBorderStyle::bsNone)
        m_window->setFixedSize(width, height + menuHeight);
    SetBoundsSilently(QRect(m_window->pos(), m_window->size()));
}

int TForm::ClientWidth() const {
    return m_window->findChild<WinControlWidget*>()->width();
}

int TForm::ClientHeight() const {
    return m_window->findChild<WinControlWidget*>()->height();
}

void TForm::SetFont(const QFont& font) {
    // The form's font is for its controls; the menu bar keeps the desktop's menu font.
    Widget()->setFont(font);
}

void TForm::SetIcon(const QImage& icon) {
    m_icon = icon;
    m_window->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
}

void TForm::SetMenu(TMainMenu* menu) {
    m_menu = menu;
    delete m_menuBar;
    m_menuBar = nullptr;
    if (!menu)
        return;
    m_menuBar = menu->CreateMenuBar(m_window);
    // Menus keep the system's pointer.
    m_menuBar->setCursor(Qt::ArrowCursor);
    static_cast<QVBoxLayout*>(m_window->layout())->setMenuBar(m_menuBar);
}

TWinControl* TForm::ActiveControl() const {
    QWidget* focus = m_window->focusWidget();
    if (!focus || !focus->isVisible())
        return nullptr;
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* control = dynamic_cast<TWinControl*>(Components(i));
        if (control && control->HasWidget() && control->Widget() == focus)
            return control;
    }
    return nullptr;
}

void TForm::SetWindowState(TWindowState state) {
    const Qt::WindowStates now = m_window->windowState();
    switch (state) {
        case TWindowState::wsMinimized:
            m_window->setWindowState(now | Qt::WindowMinimized);
            break;
        case TWindowState::wsNormal:
            m_window->setWindowState(now & ~Qt::WindowMinimized);
            break;
        case TWindowState::wsFullScreen:
            m_window->setWindowState(Qt::WindowFullScreen);
            break;
    }
}

void TForm::SendToBack() {
    m_window->lower();
}

void TForm::SetScreen(QScreen* screen) {
    m_window->setScreen(screen);
}

bool TForm::Exposed() const {
    const QWindow* window = m_window->windowHandle();
    return window && window->isExposed();
}

void TForm::windowExposed() {
    if (OnExposed)
        OnExposed(this);
}

void TForm::windowFrameChanged() {
    if (OnFrameChanged)
        OnFrameChanged(this);
}

void TForm::SetWindowLayer(TWindowLayer layer) {
    const bool visible = m_window->isVisible();
    m_window->setWindowFlag(Qt::WindowStaysOnTopHint, layer == TWindowLayer::Above);
    m_window->setWindowFlag(Qt::WindowStaysOnBottomHint, layer == TWindowLayer::Below);
    if (visible)
        m_window->show();
}

void TForm::SetPopupParent(TForm* parent) {
    m_window->setOwner(parent->m_window);
}

void TForm::SetWindowRgn(const QPolygon& polygon) {
    const QRegion region(polygon, Qt::OddEvenFill);
    m_window->setShape(region);
    if (!WindowSystemPlacesForms())
        return;
    // A Wayland compositor takes the mask only as the part of the window that takes input: the
    // shape is made by a translucent window whose client area paints inside the region only.
    m_window->setAttribute(Qt::WA_TranslucentBackground);
    const int menuHeight = m_menuBar ? m_menuBar->sizeHint().height() : 0;
    Widget()->setMask(region.translated(0, -menuHeight));
}

QRegion TForm::WindowRgn() const {
    return m_window->shape();
}

bool TForm::WindowSystemPlacesForms() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool TForm::StartWindowSystemMove() {
    if (!WindowSystemPlacesForms() || HandlingForwardedInput())
        return false;
    QWindow* window = m_window->windowHandle();
    if (!window || !window->startSystemMove())
        return false;
    // The window system keeps the release to itself: the press that began the move ends here,
    // or the control that took it would hold the mouse from then on.
    if (TControl* held = CaptureControl()) {
        held->SetControlState(held->ControlState() & ~(csLButtonDown | csClicked));
        SetCaptureControl(nullptr);
    }
    return true;
}

void TForm::SetVisible(bool visible) {
    if (visible == Visible())
        return;
    if (visible && OnShow)
        OnShow(this);
    TWinControl::SetVisible(visible);
    if (!visible && OnHide)
        OnHide(this);
}

void TForm::VisibleChanged() {
    m_window->setVisible(Visible());
    if (!Visible())
        windowHidden();
}

QRect TForm::FrameRect() const {
    // The native window reads the frame the window manager last told; the widget keeps the one
    // it knew at its last move, which may be from before the window manager framed it. Until
    // the frame is told, only where it begins is known: the client area is in it all the same.
    const QWindow* window = m_window->windowHandle();
    const QRect frame = window ? window->frameGeometry() : m_window->frameGeometry();
    return frame.united(m_window->geometry());
}

void TForm::Show() {
    // A form asked for while the main form is minimised comes back on its own.
    if (m_hiddenWithMainForm) {
        m_hiddenWithMainForm = false;
        m_window->show();
    }
    SetVisible(true);
    m_window->raise();
    m_window->activateWindow();
}

void TForm::Hide() {
    SetVisible(false);
}

void TForm::Close() {
    m_window->close();
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

bool TForm::windowCloseRequested() {
    if (!CloseQuery())
        return false;
    const bool isMain = Application && Application->MainForm() == this;
    TCloseAction action = isMain ? TCloseAction::caFree : TCloseAction::caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == TCloseAction::caNone)
        return false;
    if (isMain && Application)
        Application->Terminate();
    SetVisibleSilently(false);
    windowHidden();
    return true;
}

void TForm::BoundsChanged(const QRect&) {
    // A form's place is that of its outer frame, as QWidget::move takes it.
    const QRect bounds = BoundsRect();
    if (m_window->pos() != bounds.topLeft())
        m_window->move(bounds.topLeft());
}

void TForm::windowMoved() {
    SetBoundsSilently(QRect(m_window->pos(), BoundsRect().size()));
}

void TForm::windowActivationChanged(bool active) {
    if (m_destroying)
        return;
    if (active) {
        makeActiveForm(this);
        return;
    }
    // Leaving the program is the application's own event; the form stays its active one. A
    // window of the program that is no form (a message box) takes the activation.
    QWidget* now = QApplication::activeWindow();
    if (now && !qobject_cast<FormWindow*>(now) && activeForm == this)
        makeActiveForm(nullptr);
}

void TForm::makeActiveForm(TForm* form) {
    if (activeForm == form)
        return;
    TForm* previous = activeForm;
    activeForm = form;
    Guard([&] {
        if (previous && previous->OnDeactivate)
            previous->OnDeactivate(previous);
    });
    Guard([&] {
        if (form && form->OnActivate)
            form->OnActivate(form);
    });
}

void TForm::windowHidden() {
    m_hiddenWithMainForm = false;
    // A form hidden or closed while active stops being active at once, whatever window the
    // window system activates next.
    if (activeForm == this && !m_destroying)
        makeActiveForm(nullptr);
}

void TForm::SetMinimizeTakesForms(bool takes) {
    minimizeTakesForms = takes;
}

bool TForm::MinimizeTakesForms() {
    return minimizeTakesForms;
}

void TForm::windowStateChanged() {
    // Only a change into or out of the minimised state counts; maximising is no restore.
    const bool minimized = m_window->isMinimized();
    if (minimized == m_minimized)
        return;
    m_minimized = minimized;
    if (!Application || Application->MainForm() != this || !Screen)
        return;
    if (minimized)
        mainFormMinimized();
    else
        mainFormRestored();
}

// Minimising the main form minimises the application: its other shown forms leave the screen
// with it. They have no task-bar entry, and a window manager need not iconify such a window
// (some offer no minimise action for it at all), so their windows are taken down here; for the
// program they stay shown.
void TForm::mainFormMinimized() {
    if (!minimizeTakesForms)
        return;
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TForm* form = Screen->Forms(i);
        if (form != this)
            form->hideWithMainForm();
    }
}

void TForm::mainFormRestored() {
    bool broughtBack = false;
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TForm* form = Screen->Forms(i);
        broughtBack |= form->m_hiddenWithMainForm;
        form->showWithMainForm();
    }
    // The user restored the main form: it stays active and above the forms that came back.
    if (broughtBack) {
        m_window->raise();
        m_window->activateWindow();
    }
}

void TForm::hideWithMainForm() {
    if (!Visible() || m_hiddenWithMainForm)
        return;
    m_hiddenWithMainForm = true;
    m_window->hide();
}

void TForm::showWithMainForm() {
    if (!m_hiddenWithMainForm)
        return;
    m_hiddenWithMainForm = false;
    // Back where it was, without taking the activation from the main form: the window tells
    // the window manager so for this one showing.
    QWindow* handle = m_window->windowHandle();
    if (handle)
        handle->setProperty("_q_showWithoutActivating", true);
    m_window->show();
    if (handle)
        handle->setProperty("_q_showWithoutActivating", QVariant());
}

bool TForm::windowKey(bool press, int qtKey, Qt::KeyboardModifiers modifiers) {
    if (!m_keyPreview)
        return false;
    const TKeyEvent& handler = press ? OnKeyDown : OnKeyUp;
    if (!handler)
        return false;
    std::uint16_t key = VirtualKeyFromQtKey(qtKey);
    if (key == 0)
        return false;
    handler(this, key, ShiftStateFromModifiers(modifiers));
    return key == 0;
}

QImage TForm::GetFormImage() {
    QWidget* client = Widget();
    QImage image(client->size(), QImage::Format_RGB32);
    image.fill(toQColor(Color()));
    QPainter painter(&image);
    PaintControls(painter, QRect(QPoint(0, 0), client->size()));
    for (int i = 0; i < ControlCount(); ++i) {
        auto* control = dynamic_cast<TWinControl*>(Controls(i));
        if (control && control->Visible() && control->HasWidget())
            control->Widget()->render(&painter, control->BoundsRect().topLeft(), QRegion(),
                                      QWidget::DrawChildren);
    }
    return image;
}

void TForm::Print() {
    Printer().PrintImage(GetFormImage(), 96);
}

void TForm::DoCreate() {
    if (OnCreate)
        OnCreate(this);
}

TControlWatch TForm::WatchControls(ControlChangeWatcher watcher) {
    const int key = m_nextWatcherKey++;
    m_watchers.emplace_back(key, std::move(watcher));
    return TControlWatch(m_alive, key);
}

void TForm::stopWatchingControls(int key) {
    std::erase_if(m_watchers, [key](const auto& watcher) { return watcher.first == key; });
}

TControlWatch::TControlWatch(TControlWatch&& other) noexcept
    : m_form(std::move(other.m_form)), m_key(std::exchange(other.m_key, 0)) {
    other.m_form.reset();
}

TControlWatch& TControlWatch::operator=(TControlWatch&& other) noexcept {
    if (this != &other) {
        Stop();
        m_form = std::move(other.m_form);
        other.m_form.reset();
        m_key = std::exchange(other.m_key, 0);
    }
    return *this;
}

TControlWatch::~TControlWatch() {
    Stop();
}

void TControlWatch::Stop() {
    if (const std::shared_ptr<TForm*> form = m_form.lock())
        (*form)->stopWatchingControls(m_key);
    m_form.reset();
}

void TForm::ControlChanged(TControl* control, const QRect& area) {
    // A copy: a watcher may stop watching, or another start, while it is told.
    const auto watchers = m_watchers;
    for (const auto& watcher : watchers)
        watcher.second(control, area);
}

void TForm::MoveTo(int left, int top) {
    m_window->move(left, top);
    SetBoundsSilently(QRect(m_window->pos(), BoundsRect().size()));
}
