#pragma once
// The monitor's own reading of the network configuration: the station tree (root = the network, node n = the n-th
// station line) and PLCConfig. Differs from the PLC manager's reading: both directions of a wrong ItemsCount are
// refused, a station whose image slot is outside 0..4 ends the reading without a message, and every station
// node keeps its protocol name.
#include "plc/manager/NetConfig.h"
#include "tags/ListView.h"
#include "tags/StationTable.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace scada {

// The [Connection] header as the monitor read it.
extern TNetHeaderRec NetHeader;
// Back to the initial value (tests).
void ResetNetHeader();

struct NetTree {
    TreeModel tree;
    std::vector<TreeNode *> nodes;                    // absolute order, root first
    std::vector<std::unique_ptr<TRecordNet>> records; // per node; nullptr where the node has none
    QStringList ComboBoxGrid;

    // The record of node i, nullptr for a node without one (or outside the tree).
    const TRecordNet *record(int i) const;
    int count() const { return static_cast<int>(nodes.size()); }
    void clear();
};

struct NetLoadResult {
    bool read = false;    // the file existed
    QStringList log;      // lines for Memo_Log
    QStringList warnings; // warning boxes, already shown through Prompts
    QString treeError;    // a tree file that ended early: for the exception line
};

inline constexpr char kProjectDataError[] = "            Ошибка данных в файле проекта !          ";
// The warning of a project or network configuration whose ItemsCount does not match its tree: the text above, then
// a line naming the file and saying why.
QString ProjectDataErrorText(const QString &file, const QString &why);

// LoadNetConfig: reads `fileName` and its tree file into `net`, PLCConfig, PLCNetCount and NetHeader.
NetLoadResult LoadMonitorNetConfig(const QString &fileName, NetTree &net);

// The station icon for TimerSynTimer: 3 not enabled, 2 answering, 5 with a link error text, else 1.
int StationNodeIcon(const TRecordNet &station);

} // namespace scada
