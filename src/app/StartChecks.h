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
    // The lock file: "MYPROJECT_CHECKEXIST.lock" in the runtime folder (SCADA_LOCK_DIR overrides, for tests).
    static QString lockPath();
    // Waits at most 10 ms. True for the first instance.
    bool acquire();

private:
    std::unique_ptr<QLockFile> lock_;
};

inline QString SecondInstanceMessage() { return QStringLiteral("Приложение уже выполняется"); }

// The refusal for a screen below 1920 x 1080; empty when the screen is large enough.
QString ScreenCheckMessage(QSize screen);

} // namespace scada
