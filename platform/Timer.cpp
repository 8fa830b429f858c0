/*
 * Runs a notify callback from a QTimer: the setters pass each real change to update(), which
 * restarts or stops the timer, and a timeout calls the handler under Guard.
 */
#include "platform/Timer.h"

#include "platform/Application.h"
#include "platform/PaintBatch.h"

#include <QTimer>

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), m_timer(std::make_unique<QTimer>()) {
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        Guard([this] {
            // Whatever the tick changes is painted once a window, when it is done.
            PaintBatch batch;
            if (OnTimer)
                OnTimer(this);
        });
    });
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update();
}

void TTimer::SetInterval(int interval) {
    if (interval == m_interval)
        return;
    m_interval = interval;
    update();
}

void TTimer::update() {
    m_timer->stop();
    // A QTimer interval of 0 fires whenever the event loop is idle, so it stays stopped here.
    if (m_enabled && m_interval > 0)
        m_timer->start(m_interval);
}
