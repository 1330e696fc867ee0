#pragma once
// The tool library as one include.
#include "platform/Diagnostics.h"
#include "tags/ChenRec.h"
#include "tags/ListComand.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"
#include "tags/TextTools.h"

namespace scada {


} // namespace scada
