#pragma once
// The loaded project: the project tree (node 0 the project, node i described by [Item_i]) with one TItemRec per
// node, and the channel selected in it. Headless: the monitor's tree view only mirrors it.
//
// How a page gets at it: every page of TViewTegForm is handed the window's ViewTegCore, whose `project` is this
// model. `nodes()` lists the nodes in tree order (index = the node's absolute index), `record(i)` gives a node's
// TItemRec or nullptr (a node without a record is neither a channel nor a station: handlers must not dereference
// it), `ProjectLoaded` (ProjectGlobals.h) says whether a project was ever loaded completely, and
// `selectedChannel()` / `selectedRecord()` give the channel node selected in the tree (SelectedProjectNode).
// `treeRebuilt` is emitted after every load that replaced the tree; `selectionChanged` when the selected channel
// changes.
#include "monitor/project/ProjectFile.h"
#include "tags/ListView.h"

#include <QHash>
#include <QObject>
#include <memory>
#include <vector>

namespace scada {

enum class ProjectLoadStatus {
    Missing,   // no such file: nothing changed
    TreeError, // the tree file ends in a level jump or holds more than kMaxProjectNodes: the nodes before, no records
    Refused,   // ItemsCount does not match the tree: the captions only, no records (warning shown)
    Empty,     // ItemsCount 0 or less: the tree without records
    Loaded,    // every node has its record; ProjectLoaded is set
};

struct ProjectLoadResult {
    ProjectLoadStatus status = ProjectLoadStatus::Missing;
    RootProHeader header;
    QString treeError; // for the exception line
    // For the service messages, each once: a file there that could not be read (status Missing: nothing changed),
    // a file read as UTF-8, values and captions cut to their bounds.
    QStringList notes;
};

class ProjectModel : public QObject {
    Q_OBJECT
public:
    explicit ProjectModel(QObject *parent = nullptr);
    ~ProjectModel() override;

    // LoadProject: reads the project file and its tree file. iconsByKind: ChekTypeIcons item 1 (icons by kind and
    // unit). Fills the project globals from [RootPro] as soon as the file is read.
    ProjectLoadResult load(const QString &fileName, bool iconsByKind);

    const TreeModel &tree() const { return tree_; }
    TreeModel &tree() { return tree_; }
    const std::vector<TreeNode *> &nodes() const { return nodes_; }
    int count() const { return static_cast<int>(nodes_.size()); }
    TreeNode *node(int i) const;
    int indexOf(const TreeNode *n) const;
    TItemRec *record(int i) const;

    // TreeViewProjectChange's choice: a channel node becomes SelectedProjectNode, anything else clears it.
    void select(TreeNode *node);
    void clearSelection();
    TreeNode *selectedChannel() const;
    std::shared_ptr<TItemRec> selectedRecord() const;

signals:
    void treeRebuilt();
    void selectionChanged();

private:
    void setSelected(TreeNode *n);

    TreeModel tree_;
    std::vector<TreeNode *> nodes_;
    QHash<const TreeNode *, int> index_;
};

} // namespace scada
