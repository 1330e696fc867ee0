/*
 * Copies a flat node list, in absolute order, into a QStandardItemModel and keeps that copy
 * current. MirrorTree rebuilds every row, RefreshTreeIcons updates captions and icons in place,
 * and MirroredItem finds the item of a node index. Each item stores its node's position in
 * kNodeIndexRole and the image index it last showed in kNodeIndexRole + 1, which lets the refresh
 * skip icons that did not change.
 */
#include "monitor/view/TreeMirror.h"
#include "platform/widgets/ApplyChanged.h"

#include <QHash>

namespace scada {

void MirrorTree(QStandardItemModel &model, const std::vector<TreeNode *> &nodes,
                const std::function<QIcon(int)> &icon)
{
    model.clear();
    QHash<const TreeNode *, QStandardItem *> items;
    items.reserve(static_cast<qsizetype>(nodes.size()));
    QList<QStandardItem *> tops;
    // Rows are built detached and attached once, so that the view hears of one insertion only.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TreeNode *n = nodes[i];
        auto *item = new QStandardItem(icon(n->ImageIndex), n->Text);
        item->setEditable(false);
        // The stored value is the position in nodes, not any id of the node itself.
        item->setData(static_cast<int>(i), kNodeIndexRole);
        item->setData(n->ImageIndex, kNodeIndexRole + 1);
        items.insert(n, item);
        // A parent must come before its children in nodes. A node whose parent is null or not yet
        // seen becomes a top row.
        if (QStandardItem *parent = items.value(n->parent()))
            parent->appendRow(item);
        else
            tops << item;
    }
    for (QStandardItem *t : tops)
        model.appendRow(t);
}

namespace {

template <typename F>
void forEachItem(QStandardItem *parent, F &&f)
{
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem *c = parent->child(r);
        f(c);
        forEachItem(c, f);
    }
}

} // namespace

void RefreshTreeIcons(QStandardItemModel &model, const std::vector<TreeNode *> &nodes,
                      const std::function<QIcon(int)> &icon)
{
    forEachItem(model.invisibleRootItem(), [&](QStandardItem *item) {
        const int i = item->data(kNodeIndexRole).toInt();
        // Positions outside the current nodes are skipped, for example an item at 7 after nodes
        // has shrunk to 5 without a new mirror.
        if (i < 0 || i >= static_cast<int>(nodes.size()))
            return;
        const TreeNode *n = nodes[static_cast<size_t>(i)];
        setChangedText(item, n->Text);
        // An item without a stored image index gets -2, which differs from every image index
        // except -2, so its icon is then set.
        const int shown = item->data(kNodeIndexRole + 1).isValid() ? item->data(kNodeIndexRole + 1).toInt() : -2;
        if (shown != n->ImageIndex) {
            item->setIcon(icon(n->ImageIndex));
            item->setData(n->ImageIndex, kNodeIndexRole + 1);
        }
    });
}

QStandardItem *MirroredItem(const QStandardItemModel &model, int i)
{
    QStandardItem *found = nullptr;
    // This walks the whole tree depth-first and keeps the first match, so each lookup costs a full
    // pass over the items.
    forEachItem(model.invisibleRootItem(), [&](QStandardItem *item) {
        if (!found && item->data(kNodeIndexRole).toInt() == i)
            found = item;
    });
    return found;
}

} // namespace scada
