#include "platform/LocalZone.h"

#include <cstdlib>
#include <ctime>

namespace scada {

namespace {
// The file the C library reads when TZ is not set, named as TZ names a file (a leading ":"); Qt takes this value for
// the system's own zone too.
constexpr char kSystemZoneTz[] = ":/etc/localtime";
} // namespace

void PinLocalTimeZone()
{
    if (std::getenv("TZ") != nullptr)
        return;
    // Without the file the library takes UTC, as it does without TZ, and no longer looks for the file again.
    ::setenv("TZ", kSystemZoneTz, 0);
    ::tzset();
}

} // namespace scada
