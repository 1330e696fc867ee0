#pragma once
// The network configuration: the stations the system talks to and how, from an INI file and its ".tre" tree file
// in the project folder. Loading fills the station table PLCNet and describes the PLC manager's station tree.
#include "tags/StationTable.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace scada {

class IniFile;

struct TNetHeaderRec {
    QString Name;    // at most 25 characters
    QString Caption; // at most 25 characters
    int Icon = 0;
    int StateIndex = 0;
    int ImageIndex = 0;
    int SelectedIndex = 0;
    int ItemsCount = 0;
    int ConectCount = 0;
};

extern TNetHeaderRec PLCNetHeader;
// Stations loaded from the network configuration (0..5).
extern int PLCCount;
// Back to the initial values of the two (tests).
void ResetNetConfigGlobals();

// The nodes of a network tree that are read: the root, the stations the table has places for, and as many again,
// named one by one when they are refused. The lines after them are only counted: a tree file of a few MiB of
// short lines costs no more than its bytes.
inline constexpr int kNetTreeNodesRead = 1 + 2 * MaxPLC;

struct NetTreeNode {
    QString caption;
    int depth = 0;
    int icon = 0;         // image, state and selected image
    int siblingIndex = 0; // position among the node's siblings
    int station = -1;     // PLCNet entry of a station node; -1 for the root
};

struct NetConfigResult {
    bool read = false;            // the INI file existed and was read
    QList<NetTreeNode> tree;      // root first, then one node per station line
    QStringList stationNames;     // the entries of the station pickers, in station order
    QString configError;          // a station whose image slot is above 4 stops loading
    QStringList messages;         // for the message pane
    QStringList warnings;         // for warning boxes
};

// One [Item_n] section: the link description of station n (Index n) and the icon of its tree node (nImage a
// second time, with its own default). Both readers of the configuration, the PLC manager's and the monitor's, take
// the keys and their defaults from here; what each then refuses is its own, except the names: a project or
// protocol file name that would leave the project folder is refused here (emptied), and a station name that
// cannot name a folder names no archive folder.
struct StationItem {
    int treeIcon = 0;
    TStationLink link;
    bool nameIsFolder = false; // the station's name may name its archive folder
    QStringList refusals;      // one message per name refused, naming the station
};
StationItem ReadStationItem(const IniFile &ini, int n);

// The [Connection] section.
TNetHeaderRec ReadNetHeader(const IniFile &ini);

// Loads `fileName` and its tree file into PLCNet, PLCNetHeader, PLCCount and PLCNetCount.
NetConfigResult LoadNetConfig(const QString &fileName);

// The tree file that belongs to a configuration file: its extension replaced by ".tre".
QString NetTreeFileName(const QString &configFileName);

} // namespace scada
