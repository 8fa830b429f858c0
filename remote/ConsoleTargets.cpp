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
#include "remote/ValueRule.h"

#include <string_view>

#include <memory>

namespace {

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

std::optional<TargetReading> knobReading(const TKnob* knob) {
    if (!knob->Base())
        return std::nullopt;
    return PositionReading(
        KnobPosition(sizeOf(knob), knob->Base()->Top(), knob->Base()->Height(), knob->Top()));
}

// A left click on the upper half turns the switch on, on the lower half off; the click event
// follows the press as it does under the hand.
void clickSwitch(TSmallSwitch* toggle, bool on) {
    const int x = toggle->Width() / 2;
    const int y = on ? 0 : toggle->Height() - 1;
    toggle->MouseDown(TMouseButton::mbLeft, 0, x, y);
    toggle->Click();
}

TargetReading onOff(bool on) {
    return WholeReading(on ? 1 : 0);
}

bool isOn(float value) {
    return value == 1;
}

std::optional<int> circlesModeOf(std::string_view name) {
    const std::optional<std::uint8_t> mode = TwinCirclesModeFromName(name);
    return mode ? std::optional<int>(*mode) : std::nullopt;
}

// A target of a kind, changed and read as given; its name and panel come later.
RemoteTarget behaving(TargetKind kind, std::function<void(float)> apply,
                      std::function<std::optional<TargetReading>()> read) {
    RemoteTarget target = NamedTarget({}, kind);
    target.apply = std::move(apply);
    target.read = std::move(read);
    return target;
}

// A control's target: its kind, and how it is changed and read, by its own class.
std::optional<RemoteTarget> controlTarget(TComponent* component) {
    if (auto* lamp = dynamic_cast<TYellowLight*>(component)) {
        return behaving(
            TargetKind::Lamp,
            [lamp](float value) { isOn(value) ? lamp->TurnOn() : lamp->TurnOff(); },
            [lamp] { return std::optional(onOff(lamp->LightSwitch() == bulbOn)); });
    }
    if (auto* lever = dynamic_cast<TLever*>(component)) {
        return behaving(
            TargetKind::Lever,
            [lever](float value) { lever->SetAngle(static_cast<TLeverAngle>(value)); },
            [lever]() -> std::optional<TargetReading> {
                // A lever that points nowhere has no angle to tell.
                if (lever->Angle() > la315)
                    return std::nullopt;
                return WholeReading(lever->Angle());
            });
    }
    if (auto* toggle = dynamic_cast<TSmallSwitch*>(component)) {
        return behaving(
            TargetKind::Switch, [toggle](float value) { clickSwitch(toggle, isOn(value)); },
            [toggle] { return std::optional(onOff(toggle->Switch() == swOn)); });
    }
    if (auto* knob = dynamic_cast<TKnob*>(component)) {
        return behaving(
            TargetKind::Knob, [knob](float value) { placeKnob(knob, value); },
            [knob] { return knobReading(knob); });
    }
    return std::nullopt;
}

}  // namespace

ConsoleTargets::ConsoleTargets(const PanelRing& panels, LauncherHooks hooks)
    : m_panels(panels),
      m_panelFour(dynamic_cast<TFormPanel4*>(panels[3])),
      m_hooks(std::move(hooks)) {
    addFixedTargets();
    for (int number = 1; number <= PanelCount; ++number)
        addPanelControls(number, panel(number));
}

ConsoleTargets::~ConsoleTargets() = default;

void ConsoleTargets::addFixedTargets() {
    for (RemoteTarget target : ConsoleFixedTargets(PanelCount, circlesModeOf)) {
        switch (target.kind) {
            case TargetKind::Lights:
                target.apply = [this](float value) {
                    if (m_hooks.setLights)
                        m_hooks.setLights(isOn(value));
                };
                target.read = [this] {
                    return std::optional(onOff(m_hooks.lightsOn && m_hooks.lightsOn()));
                };
                break;
            case TargetKind::Hum:
                target.apply = [this](float value) {
                    if (m_hooks.setHum)
                        m_hooks.setHum(isOn(value));
                };
                target.read = [this] {
                    return std::optional(onOff(m_hooks.humOn && m_hooks.humOn()));
                };
                break;
            case TargetKind::Circles:
                // As the pop-up menu's item for the mode is chosen.
                target.apply = [this](float value) {
                    TMenuItem* item = m_panelFour
                                          ? m_panelFour->ModeItem(static_cast<std::uint8_t>(value))
                                          : nullptr;
                    if (item)
                        item->Click();
                };
                target.read = [this] {
                    const std::uint8_t mode =
                        m_panelFour ? m_panelFour->CheckedMode() : TFormPanel4::ModeOff;
                    return std::optional(NameReading(TwinCirclesModeName(mode)));
                };
                break;
            case TargetKind::PanelShow:
                target.apply = [this, number = target.panel](float value) {
                    showPanel(number, isOn(value));
                };
                target.read = [this, number = target.panel] {
                    return std::optional(onOff(panel(number)->Visible()));
                };
                break;
            default:
                break;
        }
        m_table.add(std::move(target));
    }
}

// The panel's own components in creation order, named as its layout table names them.
void ConsoleTargets::addPanelControls(int number, TPanelFrame* panel) {
    for (int i = 0; i < panel->ComponentCount(); ++i)
        addControl(number, panel->Components(i));
}

void ConsoleTargets::addControl(int number, TComponent* component) {
    std::optional<RemoteTarget> target = controlTarget(component);
    if (!target)
        return;
    // The layout's look-up fails loudly for a name the layout does not give.
    auto* control = LayoutControl<TControl>(panel(number), component->Name());
    target->name = PanelTargetName(number, component->Name().toStdString());
    target->panel = number;
    m_targetByControl.emplace(control, m_table.add(std::move(*target)));
}

int ConsoleTargets::targetOf(const TControl* control) const {
    const auto it = m_targetByControl.find(control);
    return it == m_targetByControl.end() ? -1 : it->second;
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

// Controls tell their form of every change; a panel's window tells when it is shown or hidden.
void ConsoleTargets::watch(std::function<void(int target)> changed) {
    auto shared = std::make_shared<std::function<void(int)>>(std::move(changed));
    for (TPanelFrame* frame : m_panels) {
        m_watches.push_back(frame->WatchControls([this, shared](TControl* control, const QRect&) {
            // A control without a target is one of the twin circles' dots: the mode may have
            // changed.
            (*shared)(targetOf(control));
        }));
        for (TNotifyEvent* event : {&frame->OnShow, &frame->OnHide}) {
            *event = [weak = std::weak_ptr(shared), previous = *event](TObject* sender) {
                if (previous)
                    previous(sender);
                if (const auto tell = weak.lock())
                    (*tell)(-1);
            };
        }
    }
    m_watchers.push_back(std::move(shared));
}
