#pragma once
// A tree view's model as a copy of a headless TreeModel: one item per node, its absolute index in
// kNodeIndexRole. The view reads nothing else; a change of the headless tree is mirrored again.
#include "tags/ListView.h"

#include <QIcon>
#include <QStandardItemModel>
#include <functional>
#include <vector>

namespace scada {

inline constexpr int kNodeIndexRole = Qt::UserRole + 1;

// Replaces the model's rows by the nodes (absolute order, as ProjectModel and NetTree keep them).
void MirrorTree(QStandardItemModel &model, const std::vector<TreeNode *> &nodes,
                const std::function<QIcon(int)> &icon);
// Re-reads captions and icons of the mirrored nodes without rebuilding the rows.
void RefreshTreeIcons(QStandardItemModel &model, const std::vector<TreeNode *> &nodes,
                      const std::function<QIcon(int)> &icon);
// The item of absolute node i, nullptr when the model has none.
QStandardItem *MirroredItem(const QStandardItemModel &model, int i);

} // namespace scada
