#pragma once
// The tag-list popup as a panel opens it (the plant items' TListTegForm): a click on a panel shows its item's
// channels next to it. Handed to the panels by the refresh that places them; nothing opens without it.
#include "tags/ChenRec.h"

#include <QRect>
#include <QString>
#include <span>

namespace scada {

class TagListOpener {
public:
    // How the popup's caption meets an empty list: the caption is written before the empty-list suffix is added
    // (kept), or after it (the suffix overwritten).
    enum class CaptionOrder { KeepEmptySuffix, OverwriteSuffix };

    virtual ~TagListOpener() = default;
    // Shows `list` under `caption` next to the panel at `panelRect` (screen coordinates).
    virtual void openTagList(const QRect &panelRect, const QString &caption, std::span<const TChenRec> list,
                             CaptionOrder order) = 0;
};

} // namespace scada
