#pragma once
// What the alarm evaluation needs of the e-mail notifier: one call per tick that saw a new alarm.
#include <QStringList>

namespace scada {

class AlarmMailSink {
public:
    virtual ~AlarmMailSink() = default;
    // Replaces the pending message text by these lines and counts one more pending message.
    virtual void newAlarmMessage(const QStringList &lines) = 0;
};

} // namespace scada
