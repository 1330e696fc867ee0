#pragma once
// A whole installation in a temporary folder: the build installed into it (program and tools at its root) and
// the default site copied beside it, for tests that run the real program.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

namespace scada::test {

// A loopback TCP port kept from every other socket while the reservation lives, yet open to a listener that asks to
// reuse the address (the program's servers do, as QTcpServer and libmodbus do): a port found free and let go at once
// can be taken by any client's connection before the program binds it, and loopback clients on a busy machine churn
// through the ports. The reservation is a socket bound to the port that never listens: the kernel gives a bound port
// to no connection and to no other bind of port 0.
class ReservedPort {
public:
    ReservedPort();
    ~ReservedPort();
    ReservedPort(const ReservedPort &) = delete;
    ReservedPort &operator=(const ReservedPort &) = delete;
    int port() const { return port_; } // 0 when none could be had

private:
    int fd_ = -1;
    int port_ = 0;
};

class InstalledSite {
public:
    // Installs the build and copies site/. ok() tells whether it worked.
    InstalledSite();
    ~InstalledSite();

    bool ok() const { return ok_; }
    QString error() const { return error_; }
    QString folder() const { return dir_.path(); }
    // Where the program started by start() keeps its single-instance lock.
    QString lockFolder() const { return lockDir_.path(); }
    QString path(const QString &relative) const { return dir_.filePath(relative); }

    // Sets one key of an INI file of the site (relative path), creating section and key as needed.
    void setIni(const QString &relative, const QString &section, const QString &key, const QString &value);

    // The environment the program runs in: offscreen 1920x1080 (or `screenConfig`), prompts to stderr, its own
    // single-instance lock folder.
    QProcessEnvironment environment(const QString &screenConfig = {}) const;

    // Starts the program; the caller waits on the process.
    std::unique_ptr<QProcess> start(const QString &screenConfig = {}) const;

    // plcsim of the installation playing the site's moving plant as slave 1 on UDP 127.0.0.1:udpPort, waited for
    // until it is ready; the process is no longer running when it could not start. Port 0: plcsim binds a port of
    // its choice, which nothing can take first, and the site's link is pointed at it.
    std::unique_ptr<QProcess> startPlantSim(int udpPort = 0);
    // A word that the site's plant keeps moving: the evaporator outlet temperature of circuit 1, between 6 and 14 °C.
    static constexpr int kMovingWord = 36;

    // A free TCP or UDP port on 127.0.0.1.
    static int freePort(bool udp = false);

    struct Ports {
        int plc = 0;    // UDP, where the site's link polls its station: nobody answers unless the test starts plcsim
        int server = 0; // the command server
        int modbus = 0; // the Modbus TCP server
    };
    // Nothing of another test's sockets: the site's link to a free port, its command and Modbus servers on ports of
    // the loopback address reserved for the site's life. Returns the ports.
    Ports useFreePorts();

private:
    QTemporaryDir dir_;
    QTemporaryDir lockDir_;
    std::vector<std::unique_ptr<ReservedPort>> reserved_;
    bool ok_ = false;
    QString error_;
};

// Copies a folder tree (hidden files too) over `to`, replacing files of the same name, made writable.
bool copyTree(const QString &from, const QString &to);

// Waits until `pred` holds or `ms` pass, serving events meanwhile.
bool waitFor(const std::function<bool()> &pred, int ms);

// Whether the process catches SIGTERM and SIGINT (its handler exists), as the kernel tells.
bool catchesStopSignals(qint64 pid);
// The process's peak resident memory so far, MiB; 0 when it cannot be read (the process has ended).
qint64 peakMiB(qint64 pid);

} // namespace scada::test
