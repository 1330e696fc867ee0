#pragma once
// Fuzz entry points; the corpus under fuzz/corpus is replayed through the same functions by the unit tests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace scada::fuzz {
// A finding: the fuzzer reports the abort with the input that caused it.
[[noreturn]] inline void fault() { std::abort(); }

int getWord(const uint8_t *data, size_t size);
int getUndWord(const uint8_t *data, size_t size);
int strToAddr(const uint8_t *data, size_t size);
int iniReader(const uint8_t *data, size_t size);
int lvfReader(const uint8_t *data, size_t size);
// "Options.ini" and "PLCM.ini" readers (entries_settings.cpp, with the PLC exchange library).
int settingsReaders(const uint8_t *data, size_t size);
// Readers of the PLC exchange (entries_plc.cpp): "Admin.sys", value dumps, the network configuration and its tree
// file (the two files joined by a line "=next="), protocol scripts, a command-server line, a Modbus request (unit
// id, then the PDU).
int operatorFile(const uint8_t *data, size_t size);
int valueDump(const uint8_t *data, size_t size);
int netConfig(const uint8_t *data, size_t size);
int protocolScript(const uint8_t *data, size_t size);
int commandLine(const uint8_t *data, size_t size);
int modbusRequest(const uint8_t *data, size_t size);
// The archive queries ARCCH, ARCCHDW, ARCEV and ARCLENG over a one-station archive whose block file and event
// day hold the input (after a few bytes that choose the query).
int archiveFiles(const uint8_t *data, size_t size);
// Readers of the real-time monitor (entries_monitor.cpp): tree files, a project with its tree file and the
// monitor's network configuration with its tree file (joined by "=next="), plot and graph files, "Mail.ini".
int treeFile(const uint8_t *data, size_t size);
int projectFiles(const uint8_t *data, size_t size);
int monitorNetConfig(const uint8_t *data, size_t size);
int plotFiles(const uint8_t *data, size_t size);
int mailIni(const uint8_t *data, size_t size);
// Channel list (".lst") and object list (".ols") files.
int listFiles(const uint8_t *data, size_t size);
// The archive client's decoders of the replies that come over the PLC link (ArcLeng, ArcF_D, ArcFileCount, ArcCh,
// ArcChDW, ArcF_E, ArcEv): the first bytes choose the request in flight, the rest is the reply.
int archiveReplies(const uint8_t *data, size_t size);
// An object's note file and its picture (a BMP, PNG or JPEG file, as the object card and the graph preview read
// them): the input is the file.
int objectNote(const uint8_t *data, size_t size);
int pictureFile(const uint8_t *data, size_t size);
} // namespace scada::fuzz
