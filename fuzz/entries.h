#pragma once
// Fuzz entry points; the corpus under fuzz/corpus is replayed through the same functions by the unit tests.
#include <cstddef>
#include <cstdint>

namespace scada::fuzz {
int getWord(const uint8_t *data, size_t size);
int getUndWord(const uint8_t *data, size_t size);
int strToAddr(const uint8_t *data, size_t size);
int iniReader(const uint8_t *data, size_t size);
int lvfReader(const uint8_t *data, size_t size);
// "Options.ini" and "PLCM.ini" readers (entries_settings.cpp, with the PLC exchange library).
int settingsReaders(const uint8_t *data, size_t size);
} // namespace scada::fuzz
