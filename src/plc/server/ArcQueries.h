#pragma once
// Archive extent and reply limits of the interpreter's archive commands.
#include <QDateTime>
#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace scada {

// The most points an ARCCH or ARCCHDW reply holds: the archive clients accept no more.
inline constexpr int kMaxArcPoints = 65535;

enum class ArcEdge { First, End };

// `ArcFindEdge`: the time of a station's first archived snapshot (the oldest block's header time) or of its last
// one (the newest block's name); nothing when the station folder holds no block.
std::optional<QDateTime> ArcFindEdge(const QString &stationFolder, ArcEdge edge);

// What the archive queries list of a station's folder: its day folders and the block files of each day, in time
// order, each folder listed the first time a query needs it. A query keeps its own listing; an archive client
// keeps one across the requests of a load (TranslatorCaller::arcListing), so that its many small requests do not
// list the same folders again, and the load sees the folders as they were when it first looked at them.
class ArcListing {
public:
    struct Day {
        qint64 time = 0; // 00:00:00 of the day, in archive seconds
        QString name;    // YYMMDD
    };
    struct Block {
        qint64 time = 0;   // the time its name gives (its last snapshot)
        QByteArray path;   // in the file system's encoding
        QString fileName;  // as listed, for messages
    };

    // The day folders of a station folder (no symbolic links), oldest first.
    const std::vector<Day> &days(const QString &stationFolder);
    // The block files of one of those days (no symbolic links), oldest first.
    const std::vector<Block> &blocks(const QString &stationFolder, const Day &day);

private:
    struct Station {
        bool listed = false;
        std::vector<Day> days;
        std::map<QString, std::vector<Block>> blocks; // by day name
    };
    std::map<QString, Station> stations_;
};

} // namespace scada
