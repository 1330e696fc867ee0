#pragma once
// The station table: up to five PLC stations, each with its link description and a 2000-word image, and the
// process-wide settings, path and operator globals.

#include <QString>
#include <array>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

namespace scada {

inline constexpr int MaxPLC = 5;
// A station number within the table.
inline constexpr bool validStation(int p) { return p >= 0 && p < MaxPLC; }
inline constexpr int MaxDumpWord = 2000;

// The link description of one station, as the network configuration gives it: what both the exchange's station
// table and the monitor's copy of the configuration are made of.
struct TStationLink {
    bool Enabled = false;
    QString Status; // the exchange: last link error text ("TimeOut")
    int32_t Index = 0;
    int32_t ImImage = 0, ImConn = 0, ImDesc = 0, ImErr = 0, ImStop = 0;
    int32_t NodeIndex = 0;
    QString Name;
    QString Caption;
    QString TypeNet;
    int32_t NetAddr = 0;
    int32_t Node = 0;
    int32_t StartAddr = 0;
    QString TypeDump;
    int32_t Dump = 0;
    int32_t Count = 0;
    QString ReadDump;
    QString SetWordDump;
    QString SetBitDump;
    QString Project;
    QString Protocol;
};

// One entry of the network configuration as the real-time monitor keeps it.
struct TRecordPLC : TStationLink {
    uint8_t State = 0; // as the configuration file leaves it: the station properties show the exchange's LinkOK
};

// One station of the exchange.
struct TRecordNet : TStationLink {
    uint8_t LinkOK = 0; // 1 while the station answers
    // Words are read and written through the accessors below, which make single words atomic and take the
    // image lock around multi-word transfers; never touch them directly from a server thread.
    std::array<uint16_t, MaxDumpWord> Image{};
    QString ArcName;
    uint32_t AnswerCount = 0;
    uint32_t NoAnswerTime = 0;
    bool DataReady = false;
};

extern std::array<TRecordNet, MaxPLC> PLCNet;
extern std::array<TRecordPLC, MaxPLC> PLCConfig;
extern int PLCNetCount;
// The stations of `stations` (one bit each) as the operator knows them, by name and caption ("PLC_1 (Контроллер
// холодильной станции)"), joined by ", "; a station without a name by its number.
QString StationNames(unsigned stations);

// Settings globals.
extern bool OperatorAccess;
extern int OperatorLevel;
extern QString OperatorName;
extern int ManualTime;
// ManualTime while an operator's access is open, 0 otherwise: written by the access session beside the operator
// globals above. The program's windows read the session's own view, not this.
extern int ManualTimeOn;
extern bool ServiceMode;
// The setpoint list's display mode: 1 pressures, 2 temperatures, anything else the values as stored. The list reads
// it on each tick and follows it; nothing in the program sets it, so the list shows the values as stored.
extern int SetpointViewMode;
extern bool PlotActive;
extern int PlotInterval;
extern int PlotRingBuf;
extern bool PlotSaveActive;
extern int PlotSaveInterval;
extern bool DemoMode;
extern bool ManualControl;
extern bool NetEnabled;
extern bool PlcConnectEnable;
extern int PlcTypeConnect;
extern bool PlcConnectRestart;
extern int PlcPort;
extern int UdpHostA, UdpHostB, UdpHostC, UdpHostD;
extern int HostD;
// The state the monitor's alarm-mail switch takes each time the network configuration is read. Nothing in the
// program sets it, so reading a configuration turns the switch off; the operator or the window's saved state turns
// it on.
extern bool MailAlarms;
// The request of the alarm page's "Сброс аварий", lowered by the main window's refresh cycle on each tick. No alarm
// is reset by it, so the key is hidden and nothing raises it.
extern bool AlarmReset;
extern int IconMode;
extern int NameMode;
extern bool CutPointName;
extern int TreeLevel;
// The protocol of the station last chosen in the monitor, set when its script is handed to the exchange. The PLC
// manager shows the file it was handed; nothing in the program reads this.
extern QString ProtocolName;

// Path globals. PathExe ends with "/", the others without. The system's "System\INI" is "System/INI".
extern QString PathExe, PathSystem, PathProject, PathINI, PathARC, PathObjects;
// Sets every path global from the program folder.
void SetPathGlobals(const QString &programFolder);

// Back to the initial values of the station table and every global above (tests).
void ResetStationTable();

// The image lock: held only while words are copied, never across I/O or a wait on another thread. Readers share
// it, so that server connections reading at once do not queue behind each other; writers hold it alone.
std::shared_mutex &ImageMutex();

// Image word access for any thread. Single words are atomic; the range forms hold the lock once for the whole
// range. Indexes are checked: p in 0..4, words within 0..1999, else scada::RangeError.
uint16_t ImageWord(int p, int w);
void SetImageWord(int p, int w, uint16_t v);
void ReadImageWords(int p, int first, int count, uint16_t *out);
void WriteImageWords(int p, int first, int count, const uint16_t *in);
// Sets or clears one bit of one word as one locked read-modify-write.
void SetImageBit(int p, int w, int bit, bool on);
// The words from `first` on that the image has been given (by the link, a loaded dump or a write; every write
// above counts), up to `max` of them and up to the first word never given a value, read under one hold of the
// lock; how many were read. An area of the PLC that the protocol does not read stays zero in the image, and is
// not taken for data.
int ReadGivenImageWords(int p, int first, int max, uint16_t *out);

// Where channel reads take their words from: the live images (each word read atomically), or a copy of all five.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    // Indexes as ImageWord and ReadImageWords check them; a range is read as one consistent piece.
    virtual uint16_t word(int p, int w) const = 0;
    virtual void words(int p, int first, int count, uint16_t *out) const = 0;
};

// The live station images.
const ImageSource &LiveImage();

// A copy of every station image taken under one hold of the image lock. The refresh tick computes every panel from
// one copy, so that a tick shows one consistent picture of the plant and takes the lock once instead of per word.
class PlantImage final : public ImageSource {
public:
    // Replaces the copy with the live images.
    void capture();
    uint16_t word(int p, int w) const override;
    void words(int p, int first, int count, uint16_t *out) const override;
    // Tests and benchmarks prepare a copy by hand.
    void setWord(int p, int w, uint16_t v);

private:
    std::array<std::array<uint16_t, MaxDumpWord>, MaxPLC> words_{};
};

// Image reads by address (a channel's reads and writes are in tags/ChenRec.h).
uint16_t PLC_Rd_Addr(int p, int w);
bool BitEnabled(uint16_t word, int n);
int GetAddrStWrd(const QString &text);
int GetAddrStBit(const QString &text);

} // namespace scada
