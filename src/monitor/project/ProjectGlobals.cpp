/*
 * Defines the monitor's project globals with their initial values. ResetProjectGlobals puts every
 * one back to those same values: empty header and name, zeros, no selected node, and -1 for
 * SelectedNetNode.
 */
#include "monitor/project/ProjectGlobals.h"

namespace scada {

TProjectRec ProjectRec;
QString ProjectName;
int32_t ProjectIPRO = 0;
int32_t ServerCount = 0;
int32_t IndxDumpSCADA = 0;
bool ProjectLoaded = false;
int32_t SectionCursor = 0;
TreeNode *SelectedProjectNode = nullptr;
int SelectedNetNode = -1;
bool CloseModeFlag = false;

void ResetProjectGlobals()
{
    ProjectRec = {};
    ProjectName.clear();
    ProjectIPRO = 0;
    ServerCount = 0;
    IndxDumpSCADA = 0;
    ProjectLoaded = false;
    SectionCursor = 0;
    SelectedProjectNode = nullptr;
    SelectedNetNode = -1;
    CloseModeFlag = false;
}

} // namespace scada
