#pragma once
// The PLC simulator (or the modem simulator, which speaks the same start-up lines) started from the build folder,
// with its ports and its control channel on standard input.
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QStringList>

namespace scada::test {

class PlcSimProcess {
public:
    PlcSimProcess() = default;
    ~PlcSimProcess() { stop(); }
    PlcSimProcess(const PlcSimProcess &) = delete;
    PlcSimProcess &operator=(const PlcSimProcess &) = delete;

    static QString program() { return binaryDir() + QStringLiteral("/tools/plcsim/plcsim"); }
    static QString modemProgram() { return binaryDir() + QStringLiteral("/tools/modemsim/modemsim"); }

    // Starts plcsim and waits for its "ready" line; false (with the output in error()) when it does not come.
    bool start(const QStringList &args, const QString &executable = program())
    {
        proc_.setProgram(executable);
        proc_.setArguments(args);
        proc_.start();
        if (!proc_.waitForStarted(kHangMs))
            return false;
        for (;;) {
            const QString line = readLine();
            if (line.isNull())
                return false;
            const QString arg = line.section(QLatin1Char(' '), 1);
            if (line.startsWith(QLatin1String("udp ")))
                udp = static_cast<quint16>(arg.toUInt());
            else if (line.startsWith(QLatin1String("tcp ")))
                tcp = static_cast<quint16>(arg.toUInt());
            else if (line.startsWith(QLatin1String("pty ")))
                pty = arg;
            else if (line.startsWith(QLatin1String("control ")))
                control = static_cast<quint16>(arg.toUInt());
            else if (line == QLatin1String("ready"))
                return true;
        }
    }

    // One control command and its reply line.
    QString command(const QString &line)
    {
        proc_.write(line.toUtf8() + "\n");
        return readLine();
    }

    // The words the sample-script tests expect from the two slaves; false when plcsim refused one.
    bool seedSampleWords()
    {
        for (const char *cmd : {"set 1 0 111", "set 1 499 4990", "set 1 300 7", "set 2 0 222", "set 2 124 1240"})
            if (command(QString::fromLatin1(cmd)) != QLatin1String("ok"))
                return false;
        return true;
    }

    QString error() { return QString::fromUtf8(proc_.readAllStandardError()); }

    void stop()
    {
        if (proc_.state() == QProcess::NotRunning)
            return;
        proc_.write("quit\n");
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }

    QProcess &process() { return proc_; }

    quint16 udp = 0, tcp = 0, control = 0;
    QString pty;

private:
    QString readLine()
    {
        while (!proc_.canReadLine()) {
            if (!proc_.waitForReadyRead(kHangMs))
                return {};
        }
        return QString::fromUtf8(proc_.readLine()).trimmed();
    }

    OwnedProcess proc_;
};

} // namespace scada::test
