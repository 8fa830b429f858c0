#pragma once

#include "platform/Component.h"

#include <memory>

class QTimer;

// Calls OnTimer every Interval milliseconds while enabled; enabling starts a full interval.
// A new timer is stopped until it is enabled.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    KELVOR_CLASS_NAME(TTimer)

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    int Interval() const { return m_interval; }
    void SetInterval(int interval);

    TNotifyEvent OnTimer;

private:
    void update();

    std::unique_ptr<QTimer> m_timer;
    bool m_enabled = false;
    int m_interval = 1000;
};
