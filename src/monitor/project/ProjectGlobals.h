#pragma once
// The real-time monitor's process-wide project state. The loaded project itself (its tree and the records of its
// nodes) lives in ProjectModel; these globals are its header and the monitor's selections.
#include <QString>
#include <cstdint>

namespace scada {

class TreeNode;

struct TProjectRec {
    QString Name;
    QString Caption;
    bool Protect = false;
};

// The loaded project's header as read: the program takes the name through ProjectName and acts on neither the
// caption nor the protection flag.
extern TProjectRec ProjectRec;
extern QString ProjectName;       // Name of the loaded project; channel-list files compare it
extern int32_t ProjectIPRO;       // project number, written into channel and object list files
extern int32_t ServerCount;       // the header's count of servers, as read; nothing acts on it
extern int32_t IndxDumpSCADA;     // station image the project's channels use
extern bool ProjectLoaded;        // a project was loaded completely at least once; never cleared
extern int32_t SectionCursor;     // where LoadSectionValues starts searching
// The channel node selected in the project tree (its live value is shown), or nullptr. Observes a node of
// ProjectModel's tree; reset whenever that tree is rebuilt.
extern TreeNode *SelectedProjectNode;
// The station node last selected or double-clicked in the station tree (absolute index), -1 for none.
extern int SelectedNetNode;
// When set, the monitor's close button only hides it.
extern bool CloseModeFlag;

// Back to the initial values (tests).
void ResetProjectGlobals();

} // namespace scada
