/*
 * Translates the serial settings to and from their stored text, maps configured port names to
 * Linux devices, probes whether a port is present, and reads or writes one INI section holding the
 * settings and the dial list. The text written by StopBitsText, ParityText and FlowControlText is
 * exactly what LoadSerialSettings parses, so a stored section reads back to the same values.
 * Loading changes only the fields whose keys hold an acceptable value.
 */
#include "plc/link/SerialSettings.h"

#include "platform/IniFile.h"

#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace scada {

namespace {

// Key names of the section. The dial list is stored as CallCount entries named Call_0 up to
// Call_{CallCount-1}.
const QString kPort = QStringLiteral("Port");
const QString kBaud = QStringLiteral("BaudRate");
const QString kData = QStringLiteral("DataBits");
const QString kStop = QStringLiteral("StopBits");
const QString kParity = QStringLiteral("Parity");
const QString kFlow = QStringLiteral("FlowControl");
const QString kCallCount = QStringLiteral("CallCount");
const QString kCallNumber = QStringLiteral("CallNumber");
QString callKey(int i) { return QStringLiteral("Call_%1").arg(i); }

struct ParityName {
    QSerialPort::Parity value;
    const char *text;
};
// Shared by ParityText and LoadSerialSettings. Loading compares these names without regard to
// case, so "even" reads as EvenParity.
constexpr ParityName kParities[] = {{QSerialPort::NoParity, "None"},
                                    {QSerialPort::EvenParity, "Even"},
                                    {QSerialPort::OddParity, "Odd"},
                                    {QSerialPort::SpaceParity, "Space"},
                                    {QSerialPort::MarkParity, "Mark"}};

struct FlowName {
    QSerialPort::FlowControl value;
    const char *text;
};
constexpr FlowName kFlows[] = {{QSerialPort::NoFlowControl, "None"},
                               {QSerialPort::HardwareControl, "Hardware"},
                               {QSerialPort::SoftwareControl, "Software"}};

} // namespace

QSerialPort::StopBits OpenStopBits(StopBitsSetting s)
{
    // Both OneAndHalf and Two open with TwoStop.
    return s == StopBitsSetting::One ? QSerialPort::OneStop : QSerialPort::TwoStop;
}

QString StopBitsText(StopBitsSetting s)
{
    switch (s) {
    case StopBitsSetting::One:
        return QStringLiteral("1");
    case StopBitsSetting::OneAndHalf:
        return QStringLiteral("1.5");
    case StopBitsSetting::Two:
        break;
    }
    // Two ends here, and so does any value outside the enum.
    return QStringLiteral("2");
}

QString ParityText(QSerialPort::Parity p)
{
    for (const auto &n : kParities)
        if (n.value == p)
            return QString::fromLatin1(n.text);
    // A parity missing from the table is stored as "None" and reads back as NoParity.
    return QStringLiteral("None");
}

QString FlowControlText(QSerialPort::FlowControl f)
{
    for (const auto &n : kFlows)
        if (n.value == f)
            return QString::fromLatin1(n.text);
    return QStringLiteral("None");
}

QString SerialDevicePath(const QString &portName)
{
    // The number n runs from 1 to 999 with no leading zero, so "COM0" and "COM01" fall through and
    // are taken as paths. For example, " com3 " is trimmed, matches with n = 3, and gives
    // /dev/ttyS2.
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString name = portName.trimmed();
    const auto m = com.match(name);
    if (m.hasMatch())
        return QStringLiteral("/dev/ttyS") + QString::number(m.captured(1).toInt() - 1);
    return name;
}

bool ComPortExists(const QString &portName)
{
    const QString path = SerialDevicePath(portName);
    if (path.isEmpty())
        return false;
    const QByteArray native = path.toLocal8Bit();
    // O_NONBLOCK keeps the probe from waiting on modem lines, and O_NOCTTY stops the port from
    // becoming the controlling terminal. The descriptor is closed at once because only the outcome
    // matters.
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // The device is there but held by another program or closed to this user.
    return errno == EACCES || errno == EBUSY || errno == EPERM;
}

bool LoadSerialSettings(const QString &path, const QString &section, SerialSettings &s, DialList &dial)
{
    const IniFile ini(path);
    if (!ini.loaded() || !ini.sectionExists(section))
        return false;
    const QString port = ini.readString(section, kPort).trimmed();
    if (!port.isEmpty())
        s.port = port;
    // The current value is the default, so a missing key keeps it; zero or a negative rate is
    // ignored as well.
    const int baud = ini.readInteger(section, kBaud, s.baudRate);
    if (baud > 0)
        s.baudRate = baud;
    const int data = ini.readInteger(section, kData, s.dataBits);
    if (data >= 5 && data <= 8)
        s.dataBits = data;
    // Any other text, including an empty value, leaves stopBits unchanged. "1,5" is accepted for a
    // decimal comma.
    const QString stop = ini.readString(section, kStop).trimmed();
    if (stop == QLatin1String("1"))
        s.stopBits = StopBitsSetting::One;
    else if (stop == QLatin1String("1.5") || stop == QLatin1String("1,5"))
        s.stopBits = StopBitsSetting::OneAndHalf;
    else if (stop == QLatin1String("2"))
        s.stopBits = StopBitsSetting::Two;
    const QString parity = ini.readString(section, kParity).trimmed();
    // When no name matches, parity stays as it was.
    for (const auto &n : kParities)
        if (parity.compare(QLatin1String(n.text), Qt::CaseInsensitive) == 0)
            s.parity = n.value;
    const QString flow = ini.readString(section, kFlow).trimmed();
    for (const auto &n : kFlows)
        if (flow.compare(QLatin1String(n.text), Qt::CaseInsensitive) == 0)
            s.flowControl = n.value;
    // The dial list is replaced only when CallCount exists. The count is clamped to 0..64, and
    // blank entries are skipped, so the list may hold fewer numbers than the count. The selected
    // number defaults to the first listed one.
    if (ini.valueExists(section, kCallCount)) {
        const int count = std::clamp(ini.readInteger(section, kCallCount, 0), 0, DialList::kMaxNumbers);
        dial.numbers.clear();
        for (int i = 0; i < count; ++i)
            if (const QString n = ini.readString(section, callKey(i)).trimmed(); !n.isEmpty())
                dial.numbers << n;
        dial.selected = ini.readString(section, kCallNumber, dial.numbers.value(0)).trimmed();
    }
    return true;
}

bool StoreSerialSettings(const QString &path, const QString &section, const SerialSettings &s, const DialList &dial,
                         QString *error)
{
    IniFile ini(path);
    ini.writeString(section, kPort, s.port);
    ini.writeInteger(section, kBaud, s.baudRate);
    ini.writeInteger(section, kData, s.dataBits);
    ini.writeString(section, kStop, StopBitsText(s.stopBits));
    ini.writeString(section, kParity, ParityText(s.parity));
    ini.writeString(section, kFlow, FlowControlText(s.flowControl));
    // At most 64 numbers are written, and CallCount equals the number written. Because loading
    // reads only CallCount entries, any higher Call_n keys in the file are not read back.
    const QStringList numbers = dial.numbers.mid(0, DialList::kMaxNumbers);
    ini.writeInteger(section, kCallCount, int(numbers.size()));
    for (int i = 0; i < numbers.size(); ++i)
        ini.writeString(section, callKey(i), numbers[i]);
    ini.writeString(section, kCallNumber, dial.selected.trimmed());
    // Nothing reaches the disk before this save.
    return ini.save(error);
}

} // namespace scada
