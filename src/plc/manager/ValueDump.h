#pragma once
// Value dumps: a text copy of one station image in "System/Save/*.dmp". The operator saves the image of the
// station on the dump page and loads a dump back (with questions); in demonstration mode every dump of the save
// folder is loaded into the images at start so the mimic shows a stored plant state without a PLC.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace scada {

class MessagePane;

// [RootDump] of a dump file. Missing DumpN and WordCount read as -1.
struct DumpHeader {
    QString Type;
    QString Caption;
    QString NetConfig;
    int DumpN = -1;
    int WordCount = -1;
};

struct DumpFile {
    bool read = false;           // the file could be opened
    DumpHeader header;
    std::vector<uint16_t> words; // words 0 .. WordCount-1 (0..2000 of them); missing words are 0
    QString badValue;            // the first [Dump] entry whose value is not a 16-bit word
};

// Highest word count a dump may carry: the size of an image.
inline constexpr int kDumpMaxWords = 2000;
inline constexpr char kDumpExtension[] = ".dmp";
inline constexpr char kDumpBackupExtension[] = ".~mp";

// The save folder: PathSystem + "/Save".
QString DumpFolder();

// The file as written: the [RootDump] header, then one "WWWW=VVVV" line per word, lines ended by CR LF,
// Windows-1251.
QByteArray DumpFileBytes(const QString &caption, const QString &netConfig, int slot, const uint16_t *words,
                         int count);
// Reads a dump. A value that is not hexadecimal reads as 0; one above FFFF is not taken (badValue names it).
DumpFile ReadDumpFile(const QString &path);

// The reasons the demonstration load refuses a dump, as one text (empty when it is fine).
QString DumpRefusal(const DumpFile &f);

// Progress of a save or load: called with the word number reached; -1 when finished (the bar hides).
using DumpProgress = std::function<void(int)>;

// Saves words 0..Count-1 of image slot `slot` (0..4) to `path` (its extension forced to ".dmp"). An existing
// file is first renamed to ".~mp" when no such backup exists yet. The file is written atomically. False with
// `error` when it cannot be written (the backup stays).
bool SaveDump(const QString &path, const QString &caption, const QString &netConfig, int slot, QString *error,
              const DumpProgress &progress = {});

// The dump page's state that the operator load compares the file with.
struct DumpPageState {
    QString stationText; // ComboBoxGrid
    QString netConfig;   // the network configuration file in use
    int slot = 0;        // the current image slot
};

// SpBut_LoadDumpClick after the file was chosen: the checks and questions, then the words go into the file's
// own slot. Returns true when the image was changed.
bool LoadDumpInteractive(const QString &path, const DumpPageState &page, const DumpProgress &progress = {});

// ImageLoadDumpsClick: when DemoMode is set and PathSystem known, loads every "*.dmp" of the save folder in name
// order into its slot, reporting each file in `pane`. Returns the number of files loaded.
int LoadDemoDumps(MessagePane &pane);

} // namespace scada
