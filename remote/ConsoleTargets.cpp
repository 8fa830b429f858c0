#include "remote/ConsoleTargets.h"

#include "controls/Knobs.h"
#include "controls/Lever.h"
#include "controls/SmallSwitch.h"
#include "controls/Yellow.h"
#include "panels/Layout.h"
#include "panels/Pan4.h"
#include "platform/BitBtn.h"
#include "platform/Menus.h"
#include "remote/KnobTravel.h"

namespace {

std::optional<OscTargetKind> kindOf(TComponent* component) {
    if (dynamic_cast<TYellowLight*>(component))
        return OscTargetKind::Lamp;
    if (dynamic_cast<TLever*>(component))
        return OscTargetKind::Lever;
    if (dynamic_cast<TSmallSwitch*>(component))
        return OscTargetKind::Switch;
    if (dynamic_cast<TKnob*>(component))
        return OscTargetKind::Knob;
    return std::nullopt;
}

KnobSize sizeOf(const TKnob* knob) {
    return dynamic_cast<const TLargeKnob*>(knob) ? KnobSize::Large : KnobSize::Small;
}

// The drag step with the pointer at the height that stands for the position: the knob takes
// the place and raises its stop's event as under the hand.
void placeKnob(TKnob* knob, float position) {
    TKnobTrack* base = knob->Base();
    if (!base)
        return;
    const KnobSize size = sizeOf(knob);
    const int ty = KnobPointerHeight(size, base->Height(), position);
    // The knob and its track share the parent, so the pointer's height there is the track's top
    // plus its height in the track.
    const int py = base->Top() + ty;
    const KnobStep step = KnobDragStep(size, ty, py, base->Top(), base->Height());
    knob->SetTop(step.top);
    const int x = knob->Width() / 2;
    const int y = py - knob->Top();
    if (step.stop == KnobStop::Top && knob->OnKnobUp)
        knob->OnKnobUp(knob, 0, x, y);
    else if (step.stop == KnobStop::Bottom && knob->OnKnobDown)
        knob->OnKnobDown(knob, 0, x, y);
}

// A left click on the upper half turns the switch on, on the lower half off; the click event
// follows the press as it does under the hand.
void clickSwitch(TSmallSwitch* toggle, bool on) {
    const int x = toggle->Width() / 2;
    const int y = on ? 0 : toggle->Height() - 1;
    toggle->MouseDown(TMouseButton::mbLeft, 0, x, y);
    toggle->Click();
}

OscOutgoing whole(const std::string& address, bool value) {
    return OscInt(address, value ? 1 : 0);
}

}  // namespace

ConsoleTargets::ConsoleTargets(const std::array<TPanelFrame*, 6>& panels, LauncherHooks hooks)
    : m_panels(panels),
      m_panelFour(dynamic_cast<TFormPanel4*>(panels[3])),
      m_hooks(std::move(hooks)) {
    m_controls.assign(m_space.size(), nullptr);
    for (int number = 1; number <= 6; ++number)
        addPanelControls(number, panel(number));
    for (int index = 0; index < m_space.size(); ++index) {
        const OscTargetKind kind = m_space.target(index).kind;
        if (kind != OscTargetKind::Lamps && kind != OscTargetKind::State)
            m_stateTargets.push_back(index);
    }
}

// The panel's own components in creation order, named as its layout table names them.
void ConsoleTargets::addPanelControls(int number, TPanelFrame* panel) {
    for (int i = 0; i < panel->ComponentCount(); ++i) {
        TComponent* component = panel->Components(i);
        const std::optional<OscTargetKind> kind = kindOf(component);
        if (!kind)
            continue;
        auto* control = LayoutControl<TControl>(panel, component->Name());
        const int target = m_space.addControl(number, component->Name().toStdString(), *kind);
        m_controls.resize(target + 1, nullptr);
        m_controls[target] = control;
        m_targetByControl.emplace(control, target);
    }
}

int ConsoleTargets::targetOf(const TControl* control) const {
    const auto it = m_targetByControl.find(control);
    return it == m_targetByControl.end() ? -1 : it->second;
}

void ConsoleTargets::apply(const OscChange& change) {
    const OscTarget& target = m_space.target(change.target);
    switch (target.kind) {
        case OscTargetKind::PanelShow:
            return showPanel(target.panel, change.value == 1);
        case OscTargetKind::Lights:
            if (m_hooks.setLights)
                m_hooks.setLights(change.value == 1);
            return;
        case OscTargetKind::Hum:
            if (m_hooks.setHum)
                m_hooks.setHum(change.value == 1);
            return;
        case OscTargetKind::Circles:
            return applyCircles(change.value);
        case OscTargetKind::Lamps:
        case OscTargetKind::State:
            return;
        default:
            return applyToControl(m_controls.at(change.target), change);
    }
}

void ConsoleTargets::applyToControl(TComponent* control, const OscChange& change) {
    if (auto* lamp = dynamic_cast<TYellowLight*>(control)) {
        if (change.value == 1)
            lamp->TurnOn();
        else
            lamp->TurnOff();
    } else if (auto* lever = dynamic_cast<TLever*>(control)) {
        lever->SetAngle(static_cast<TLeverAngle>(change.value));
    } else if (auto* toggle = dynamic_cast<TSmallSwitch*>(control)) {
        clickSwitch(toggle, change.value == 1);
    } else if (auto* knob = dynamic_cast<TKnob*>(control)) {
        placeKnob(knob, change.position);
    }
}

// As the pop-up menu's item for the mode is chosen.
void ConsoleTargets::applyCircles(int mode) {
    if (!m_panelFour)
        return;
    TMenuItem* items[] = {m_panelFour->MenuItem_Popup_Clockwise_Clockwise,
                          m_panelFour->MenuItem_Popup_CounterClockwise_CounterClockwise,
                          m_panelFour->MenuItem_Popup_Clockwise_CounterClockwise,
                          m_panelFour->MenuItem_Popup_CounterClockwise_Clockwise,
                          m_panelFour->MenuItem_Popup_Off};
    if (mode >= 0 && mode < 5)
        items[mode]->Click();
}

// Shown as the launcher's button shows it, hidden as the strip's Exit button hides it.
void ConsoleTargets::showPanel(int number, bool show) {
    TPanelFrame* shown = panel(number);
    if (!show)
        shown->BitBtn_ExitClick(shown->BitBtn_Exit);
    else if (m_hooks.showPanel)
        m_hooks.showPanel(number);
    else
        shown->Show();
}

int ConsoleTargets::circlesMode() const {
    if (!m_panelFour)
        return TFormPanel4::ModeOff;
    const TMenuItem* items[] = {m_panelFour->MenuItem_Popup_Clockwise_Clockwise,
                                m_panelFour->MenuItem_Popup_CounterClockwise_CounterClockwise,
                                m_panelFour->MenuItem_Popup_Clockwise_CounterClockwise,
                                m_panelFour->MenuItem_Popup_CounterClockwise_Clockwise,
                                m_panelFour->MenuItem_Popup_Off};
    for (int mode = 0; mode < 5; ++mode) {
        if (items[mode]->Checked())
            return mode;
    }
    return TFormPanel4::ModeOff;
}

std::optional<OscOutgoing> ConsoleTargets::read(int index) const {
    const OscTarget& target = m_space.target(index);
    const TComponent* control = m_controls.at(index);
    switch (target.kind) {
        case OscTargetKind::Lamp:
            return whole(target.address,
                         static_cast<const TYellowLight*>(control)->LightSwitch() == bulbOn);
        case OscTargetKind::Switch:
            return whole(target.address,
                         static_cast<const TSmallSwitch*>(control)->Switch() == swOn);
        case OscTargetKind::Lever: {
            const TLeverAngle angle = static_cast<const TLever*>(control)->Angle();
            if (angle > la315)
                return std::nullopt;
            return OscInt(target.address, angle);
        }
        case OscTargetKind::Knob: {
            const auto* knob = static_cast<const TKnob*>(control);
            if (!knob->Base())
                return std::nullopt;
            return OscFloat(target.address, KnobPosition(sizeOf(knob), knob->Base()->Top(),
                                                         knob->Base()->Height(), knob->Top()));
        }
        case OscTargetKind::PanelShow:
            return whole(target.address, panel(target.panel)->Visible());
        case OscTargetKind::Lights:
            return whole(target.address, m_hooks.lightsOn && m_hooks.lightsOn());
        case OscTargetKind::Hum:
            return whole(target.address, m_hooks.humOn && m_hooks.humOn());
        case OscTargetKind::Circles:
            return OscString(target.address, CirclesModeName(circlesMode()));
        case OscTargetKind::Lamps:
        case OscTargetKind::State:
            return std::nullopt;
    }
    return std::nullopt;
}
