#pragma once
// A whole installation in a temporary folder: the build installed into it (program and tools at its root) and
// the default site copied beside it, for tests that run the real program.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace scada::test {

class InstalledSite {
public:
    // Installs the build and copies site/. ok() tells whether it worked.
    InstalledSite();
    ~InstalledSite();

    bool ok() const { return ok_; }
    QString error() const { return error_; }
    QString folder() const { return dir_.path(); }
    QString path(const QString &relative) const { return dir_.filePath(relative); }

    // Sets one key of an INI file of the site (relative path), creating section and key as needed.
    void setIni(const QString &relative, const QString &section, const QString &key, const QString &value);

    // The environment the program runs in: offscreen 1920x1080 (or `screenConfig`), prompts to stderr, its own
    // single-instance lock folder.
    QProcessEnvironment environment(const QString &screenConfig = {}) const;

    // Starts the program; the caller waits on the process.
    std::unique_ptr<QProcess> start(const QString &screenConfig = {}) const;

    // plcsim of the installation playing the site's moving plant as slave 1 on UDP 127.0.0.1:udpPort, waited for
    // until it is ready; the process is no longer running when it could not start.
    std::unique_ptr<QProcess> startPlantSim(int udpPort) const;
    // A word that the site's plant keeps moving: the evaporator outlet temperature of circuit 1, between 6 and 14 °C.
    static constexpr int kMovingWord = 36;

    // A free TCP or UDP port on 127.0.0.1.
    static int freePort(bool udp = false);

    struct Ports {
        int plc = 0;    // UDP, where the site's link polls its station: nobody answers unless the test starts plcsim
        int server = 0; // the command server
        int modbus = 0; // the Modbus TCP server
    };
    // Nothing of another test's sockets: the site's link to a free port, its command and Modbus servers on free
    // ports of the loopback address. Returns the ports.
    Ports useFreePorts();

private:
    QTemporaryDir dir_;
    QTemporaryDir lockDir_;
    bool ok_ = false;
    QString error_;
};

// Copies a folder tree (hidden files too) over `to`, replacing files of the same name, made writable.
bool copyTree(const QString &from, const QString &to);

// Waits until `pred` holds or `ms` pass, serving events meanwhile.
bool waitFor(const std::function<bool()> &pred, int ms);

} // namespace scada::test
