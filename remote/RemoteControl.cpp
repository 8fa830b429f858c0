/*
 * Joins the console's targets, the core and the OSC transport: requests go into the core, and
 * changes the targets notice come back through the core to whoever listens, OSC among them when it
 * tells changes.
 */
#include "remote/RemoteControl.h"

RemoteControl::RemoteControl(const RemoteOptions& options, const PanelRing& panels,
                             LauncherHooks hooks, ProblemLog log, RemoteCore::Clock clock)
    : m_log(std::move(log)),
      m_targets(panels, hooks),
      m_addresses(m_targets.table()),
      m_core(m_targets.table(), m_log, std::move(clock)),
      m_osc(options, m_addresses, m_core, m_log) {
    m_osc.setLeaderLights(hooks.markLights);
    if (m_osc.tellsChanges())
        listen([this](const std::vector<TargetReading>& changed) { m_osc.tell(changed); });
}

void RemoteControl::listen(ChangeReporter::Listener listener) {
    m_core.listen(std::move(listener));
    // The targets are watched once, from the first listener on; later listeners share that watch
    // through the core.
    if (!m_watching) {
        m_watching = true;
        m_targets.watch([this](int target) { m_core.changed(target); });
    }
}

RemoteControl::~RemoteControl() = default;
