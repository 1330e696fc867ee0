#pragma once
// SIGTERM (a service stop, a system shutdown) and SIGINT, turned into a Qt signal on the GUI thread: the program
// then stops as an operator would stop it, through the shutdown sequence, instead of dying with its data.
#include <QObject>
#include <memory>

class QSocketNotifier;

namespace scada {

// Catches SIGTERM and SIGINT while it lives: each one leaves a byte in a pipe, for StopSignals to read on the GUI
// thread however early it came. main() makes one before it does anything else, so that no instant of the program is
// left to the signals' default action. One instance at a time.
class StopSignalCatch {
public:
    // What the signals do once the catch has gone.
    enum class Afterwards {
        Default, // their default action again
        Ignored, // nothing: the program is ending, and a late stop has nothing left to stop
    };

    explicit StopSignalCatch(Afterwards afterwards = Afterwards::Default);
    ~StopSignalCatch();
    StopSignalCatch(const StopSignalCatch &) = delete;
    StopSignalCatch &operator=(const StopSignalCatch &) = delete;

    // The catch that lives now, or nullptr.
    static StopSignalCatch *current();
    // The pipe's end that the signals write to is read here; -1 when the pipe could not be made.
    int readEnd() const;

private:
    Afterwards afterwards_;
};

class StopSignals : public QObject {
    Q_OBJECT
public:
    // Reads the catch that lives (main's); without one (the program entry run by a test) makes its own, whose going
    // brings the default actions back. One instance at a time.
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // Whether a stop has come, reading what the pipe holds now: also before the message loop runs, and also a stop
    // that came before anything was connected to stopRequested.
    bool requested();

signals:
    // Once per signal received.
    void stopRequested();

private:
    void readPipe();

    std::unique_ptr<StopSignalCatch> own_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool requested_ = false;
};

} // namespace scada
