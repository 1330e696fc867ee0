#pragma once
// Reading the files of a site. Only a regular file (links followed) is read, never a pipe, a device or a folder, and
// only up to a cap that fits its kind, so that nothing a site holds can exhaust the memory or hold the program up.
// A file refused is reported like one that cannot be read: the caller goes on as it does for a missing file and
// never saves over it. Names and values taken from files are bounded where they are read.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QImage;

namespace scada {

// Caps by kind of file, each with room over the largest file of its kind that a site holds or the program writes.
// Settings and configuration: the INI files, the network configuration and its tree, the protocol script, value
// dumps, "Admin.sys", object notes and a graph's property, plot and window files. The largest of them, the "Plot.cfg"
// of a graph of 100 channels, is about 150 KB; a single value of a few MiB still reads, to be bounded by its key.
inline constexpr qint64 kSettingsFileCap = 8 << 20;
// Projects (".pro", ".tre"): a project of 80,000 channels is 25 MiB.
inline constexpr qint64 kProjectFileCap = 64 << 20;
// List-view files (the operator journal and its overflow files, the Modbus map, a graph's channels): the journal's
// 65,535 rows (the most the format holds) of actions of some 150 characters take 10 MiB.
inline constexpr qint64 kListViewFileCap = 16 << 20;
// Channel and object lists (".lst", ".ols"): 65,535 rows (the most their format holds) of a plant's channels with
// descriptions of some 60 characters take 37 MiB. The cap leaves a fifth more, and keeps what a list of that size
// can hold (its texts, twice their bytes as the program keeps them, and the rows) within the memory of a program
// that stays under 256 MiB.
inline constexpr qint64 kListFileCap = 44 << 20;
// Pictures of objects and graph previews: a 1920 x 1080 bitmap of 16 bits a pixel is 4 MiB.
inline constexpr qint64 kPictureFileCap = 32 << 20;

enum class ReadStatus {
    Read,
    Missing,    // nothing of that name (a link to nothing included)
    NotAFile,   // a folder, a pipe, a device or a socket
    TooLarge,   // over the cap of its kind
    Unreadable, // an error of the system (its mode, its owner, the disk)
};

struct FileBytes {
    ReadStatus status = ReadStatus::Missing;
    QByteArray bytes;
    QString error;  // one sentence naming the file and saying why it was not read; empty when read or missing
    QString reason; // the same without the file's name ("это именованный канал, а не файл")
    bool read() const { return status == ReadStatus::Read; }
    // Something of that name is there and was not read: it is reported and never saved over.
    bool refused() const { return status != ReadStatus::Read && status != ReadStatus::Missing; }
};

// The whole file, when it is a regular file of at most `cap` bytes. Never waits on a pipe or a device: the type is
// checked before the file is opened and again on what was opened.
FileBytes ReadFileBytes(const QString &path, qint64 cap);

// The same checks, the file handed to `take` in pieces of at most kFilePieceSize bytes as it is read, never held
// whole: for readers that keep what they parse of a file of tens of MiB and not the file besides. The reading stops
// where `take` returns false. A file that grows past its cap while it is read is refused as one over the cap: what
// was taken of it counts for nothing. The result holds no bytes.
inline constexpr qint64 kFilePieceSize = 1 << 20;
FileBytes ReadFileInPieces(const QString &path, qint64 cap, const std::function<bool(QByteArrayView piece)> &take);

// What a reader says of a file of 0 bytes (a save cut short by a crash leaves one): its keys take their defaults.
QString EmptyFileNote(const QString &path);

// A text file's tail of NUL bytes, as a crash can leave in place of its last writes, is no text: it is dropped, and
// the note that says so (empty when there was none) names the file.
QString DropNulTail(QByteArray &bytes, const QString &path);
// How many NUL bytes end `bytes` (the file's own bytes stay as read, for a copy kept aside).
qsizetype NulTailLength(const QByteArray &bytes);

// Something of that name is there: a file, a folder, or a link, one to nothing or a loop of links included, or a name
// the system could not look up (a reader then says why it could not read it, where nothing there is only missing).
bool PathTaken(const QString &path);

// The lines of a text file read whole (an object's note): its NUL tail dropped, its encoding found, split at CR LF,
// LF or CR alone; nothing after the last line end is no line. At most `maxLines` lines are taken, the rest said.
// *notes gets what the reading says, each naming the file.
inline constexpr qsizetype kTextFileMaxLines = 65536;
QStringList TextFileLines(QByteArray bytes, const QString &path, QStringList *notes,
                          qsizetype maxLines = kTextFileMaxLines);
// The text of a file read whole, for the readers that parse Windows-1251 bytes (trees, projects): its NUL tail
// dropped, a file of 0 bytes said, its encoding found and said, each note naming the file, in *notes.
QByteArray TextFileAsCp1251(QByteArray bytes, const QString &path, QStringList *notes);

// A picture file (BMP, PNG, JPEG) read as the other files are, within kPictureFileCap. False, with the reason, when
// there is none, it could not be read or it is no picture; `out` is then unchanged.
bool ReadPictureFile(const QString &path, QImage &out, QString *error = nullptr);

// Longest name taken from a file: a file or folder name, a station, client or channel name (a file name's limit).
inline constexpr int kMaxNameLength = 255;
// Longest caption or description shown in a tree or a list.
inline constexpr int kMaxCaptionLength = 1024;
// Longest value of an INI file that any reader takes; longer ones are cut where the file is parsed.
inline constexpr int kMaxIniValueLength = 4096;

// A text taken from a file as a message quotes it: at most `max` characters, a longer one cut with its length said,
// a NUL (of a NUL tail) shown as "?".
QString QuotedForMessage(const QString &text, int max = 64);

} // namespace scada
