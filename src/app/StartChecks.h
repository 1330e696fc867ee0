#pragma once
// What runs before any window or server exists: the single-instance guard and the screen check.
#include <QLockFile>
#include <QSize>
#include <QString>
#include <memory>

namespace scada {

inline constexpr int MinScreenWidth = 1920;
inline constexpr int MinScreenHeight = 1080;

// A system-wide lock held while the program runs. A lock left by a killed instance does not block: its owner is
// gone and the lock is taken over.
class SingleInstanceGuard {
public:
    enum class Outcome {
        Taken,         // this instance runs
        HeldByAnother, // a live process holds the lock
        Failed,        // no lock could be taken in the folder (read-only, missing, not a folder, no right to write)
    };

    // The lock file: "MYPROJECT_CHECKEXIST.lock" in the user's runtime folder (RuntimeFolder()).
    static QString lockPath();
    // Waits at most 10 ms. True for the first instance; otherwise outcome() and refusal() say why. The lock is
    // taken only in the runtime folder, never elsewhere: a folder that is not the user's own private folder refuses
    // the start.
    bool acquire();
    Outcome outcome() const { return outcome_; }
    // The message of a refused start: another copy runs, or what failed, naming the folder.
    QString refusal() const;

private:
    bool ownerGone() const;

    std::unique_ptr<QLockFile> lock_;
    Outcome outcome_ = Outcome::Failed;
    QString folder_;  // where the lock file is
    QString failure_; // why the lock could not be taken, when it Failed
};

inline QString SecondInstanceMessage() { return QStringLiteral("Приложение уже выполняется"); }

// The user's runtime folder: XDG_RUNTIME_DIR, or /run/user/<uid> when it is not set (or empty).
QString RuntimeFolder();
// What is wrong with the runtime folder for a lock, as the refusal says it (empty when nothing): it must be a folder
// (made, mode 0700, when missing), of this user, with mode 0700, as the XDG rules ask of it.
QString RuntimeFolderFault(const QString &folder);

// The refusal for a screen below 1920 x 1080; empty when the screen is large enough.
QString ScreenCheckMessage(QSize screen);

} // namespace scada
