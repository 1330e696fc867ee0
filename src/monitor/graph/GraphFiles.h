#pragma once
// Saved graphs: a folder "g" + name under System/Chart holding the property list "Graph.prm", the channel list
// "ListCHs.lst", the plot's properties "Plot.cfg", its annotations and window settings "Plot.ini", its points
// "Plot.dat" and a picture "Plot.jpg"; and the five files of an archive graph. Every file is replaced atomically.
// GUI-free: the plot is a PlotModel, the picture comes from the caller.
#include "tags/ListView.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace scada {

class IniFile;
class PlotModel;

namespace graphfile {
inline constexpr char kProps[] = "Graph.prm";
inline constexpr char kChannels[] = "ListCHs.lst";
inline constexpr char kConfig[] = "Plot.cfg";
inline constexpr char kIni[] = "Plot.ini";
inline constexpr char kData[] = "Plot.dat";
inline constexpr char kPicture[] = "Plot.jpg";
} // namespace graphfile

// Keys of a graph's property list.
namespace graphkey {
inline const QString Name = QStringLiteral("Название");
inline const QString Created = QStringLiteral("Создан");
inline const QString Changed = QStringLiteral("Изменен");
inline const QString Channels = QStringLiteral("Каналов");
inline const QString Place = QStringLiteral("Размещение");
} // namespace graphkey

// A graph's property list: key=value pairs in the order first set. A graph's list holds five keys and an archive
// graph's seven: a file is read up to kMaxGraphPropLines lines and kMaxGraphProps keys, the rest refused.
inline constexpr int kMaxGraphProps = 64;
inline constexpr int kMaxGraphPropLines = 1024;

class GraphProps {
public:
    using Item = std::pair<QString, QString>;

    bool isEmpty() const { return items_.empty(); }
    int count() const { return int(items_.size()); }
    const std::vector<Item> &items() const { return items_; }
    QString value(const QString &key) const;
    bool contains(const QString &key) const;
    void set(const QString &key, const QString &value);
    void clear() { items_.clear(); }

    // One "key=value" line per pair, Windows-1251, CR LF. Reading splits each line at its first "="; the first
    // kMaxGraphPropLines lines and kMaxGraphProps keys are taken, and *refused (when given) counts the lines left.
    QByteArray toBytes() const;
    static GraphProps fromBytes(const QByteArray &bytes, qsizetype *refused = nullptr);
    bool save(const QString &path, QString *error = nullptr) const;
    // False (and the list unchanged) when the file cannot be read. A file of more than its kind holds is read up to
    // that, copied aside (".bad") before any save can replace it, and said in *notes, naming the file.
    bool load(const QString &path, QStringList *notes = nullptr);

    friend bool operator==(const GraphProps &, const GraphProps &) = default;

private:
    std::vector<Item> items_;
};

// The folder name of a graph: "g" + the name with every character no file name may hold made "_". Empty, with the
// reason in *why, when the name holds control characters or the result would not be a single folder name.
QString GraphFolderName(const QString &graphName, QString *why = nullptr);

// The window settings kept in the sections [SCREEN] and [PLOT] of "Plot.ini".
struct GraphWindowSettings {
    int x = 100;
    int y = 63;
    int h = 932;
    int w = 1279;
    bool border = true;
    bool hintsCh = false;
    bool markers = false;
    int interval = 3;
    friend bool operator==(const GraphWindowSettings &, const GraphWindowSettings &) = default;
};
// Missing keys keep the defaults above, except HintsCh and Markers, which keep the values in `current`.
GraphWindowSettings ReadGraphWindowSettings(const IniFile &ini, const GraphWindowSettings &current);
void WriteGraphWindowSettings(IniFile &ini, const GraphWindowSettings &s);

// The folder's content as the graph page and the graph viewer read it.
struct GraphFolderInfo {
    QString folder;
    QString name; // "Название", empty without "Graph.prm"
    GraphProps props;
    QStringList notes; // what reading "Graph.prm" said, naming it
};
// Every graph folder under `chartFolder` (folders whose name begins with "g"; links are not followed), in name
// order. False when the folder cannot be listed.
bool ListGraphFolders(const QString &chartFolder, std::vector<GraphFolderInfo> *out);

// What saving a graph folder needs from the trend window.
struct GraphSaveRequest {
    const PlotModel *plot = nullptr;
    GraphProps *props = nullptr; // "Изменен" is set to now
    GraphWindowSettings window;
    // Writes the plot's picture (JPEG) to the path; empty: no picture.
    std::function<bool(const QString &path, QString *error)> savePicture;
};
// Saves "Graph.prm", "Plot.dat", "Plot.ini" (annotations, then the window sections), "Plot.cfg" and "Plot.jpg"
// into the folder named by "Размещение". Nothing when the list is empty or the folder does not exist (returns
// false with no errors). Every file that cannot be written adds one line to *errors; the others are still written.
bool SaveGraphFolder(const GraphSaveRequest &request, const QDateTime &now, QStringList *errors);

// Reloads the plot from a graph folder: properties and annotations when "Plot.cfg" exists, then the points of
// "Plot.dat". *missing gets "Нет файла: " + the full name of each missing file, *errors the load failures and what
// the loaders said (a bad value kept at its default). A file that did not load is kept aside (".bad") before any
// save can replace it; so is "Plot.dat" when "Plot.cfg" did not load, whose points are then not loaded. True when
// the plot's properties loaded.
bool ReloadGraphFolder(PlotModel &plot, const QString &folder, QStringList *missing, QStringList *errors);

// Saves an archive graph as base + ".dat", ".ini", ".cfg", ".lst" and ".prm"; "Изменен" := now, "Каналов" := the
// channel rows. Every file that cannot be written adds one line to *errors.
bool SaveArchiveGraph(const QString &base, const PlotModel &plot, GraphProps &props, const ListModel &channels,
                      const QDateTime &now, QStringList *errors);

} // namespace scada
