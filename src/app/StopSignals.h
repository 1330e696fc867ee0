#pragma once
// SIGTERM (a service stop, a system shutdown) and SIGINT, turned into a Qt signal on the GUI thread: the program
// then stops as an operator would stop it, through the shutdown sequence, instead of dying with its data.
#include <QObject>
#include <memory>

class QSocketNotifier;

namespace scada {

class StopSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; the default actions come back when the object goes. One instance at a time.
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // A signal has arrived (also before anything was connected to stopRequested).
    bool requested() const { return requested_; }

signals:
    // Once per signal received.
    void stopRequested();

private:
    void readPipe();

    std::unique_ptr<QSocketNotifier> notifier_;
    bool requested_ = false;
};

} // namespace scada
