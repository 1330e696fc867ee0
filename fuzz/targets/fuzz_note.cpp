/*
 * Fuzz target whose libFuzzer callback passes every input unchanged to objectNote.
 */
#include "../entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // objectNote's return value is returned to libFuzzer as is.
    return scada::fuzz::objectNote(data, size);
}
