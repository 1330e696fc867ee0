#pragma once
// The serial line of the PLC link: its settings and the modem's dial list, where they are stored, and how a
// configured port name maps to a Linux device.
#include <QSerialPort>
#include <QString>
#include <QStringList>

namespace scada {

// Stop bits as configured. One and a half is kept as configured and stored, and mapped only where the port is
// opened: Linux serial drivers offer one or two stop bits.
enum class StopBitsSetting { One, OneAndHalf, Two };

struct SerialSettings {
    QString port = QStringLiteral("COM2");
    int baudRate = 19200;
    int dataBits = 8; // 5..8
    QSerialPort::Parity parity = QSerialPort::NoParity;
    StopBitsSetting stopBits = StopBitsSetting::OneAndHalf;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;

    bool operator==(const SerialSettings &) const = default;
};

// The modem's dial list (ComboBoxCALL): the numbers offered and the one dialled, which may be typed and not listed.
struct DialList {
    static constexpr int kMaxNumbers = 64;
    QStringList numbers;
    QString selected;

    bool operator==(const DialList &) const = default;
};

// The stop bits the port is opened with: 1.5 becomes 2, the nearest that keeps a receiver expecting 1.5 in step.
QSerialPort::StopBits OpenStopBits(StopBitsSetting s);
QString StopBitsText(StopBitsSetting s);  // "1", "1.5", "2"
QString ParityText(QSerialPort::Parity p); // "None", "Even", "Odd", "Space", "Mark"
QString FlowControlText(QSerialPort::FlowControl f);

// "COMn" (any case, n >= 1) is /dev/ttyS(n-1); any other name is taken as a device path as it stands.
QString SerialDevicePath(const QString &portName);

// Whether the port exists: it can be opened for reading and writing, or it exists but is busy or forbidden.
bool ComPortExists(const QString &portName);

// The file, in the INI folder, of the stored serial settings and dial list: read when the link is set up and by
// "Загрузить параметры", written by "Сохранить параметры".
inline constexpr const char *kSerialSettingsFile = "ComPort.ini";
// Reads the section; keys that are missing or unreadable keep the value `s` and `dial` hold. False when the file
// or the section is missing.
bool LoadSerialSettings(const QString &path, const QString &section, SerialSettings &s, DialList &dial);
// Writes the section, keeping the rest of the file; false with *error when the file cannot be replaced.
bool StoreSerialSettings(const QString &path, const QString &section, const SerialSettings &s, const DialList &dial,
                         QString *error = nullptr);

} // namespace scada
