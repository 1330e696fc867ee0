// The fuzz corpora of the PLC exchange's readers, replayed through their fuzz entry points.
#include "entries.h"
#include "support/FuzzReplay.h"

using namespace scada;

namespace {

class PlcFuzzCorpus : public test::GlobalsFixture {};

TEST_F(PlcFuzzCorpus, ReplaysEveryReader)
{
    const struct {
        const char *dir;
        test::FuzzEntry entry;
    } readers[] = {{"operators", fuzz::operatorFile}, {"dump", fuzz::valueDump},
                   {"netconfig", fuzz::netConfig},    {"script", fuzz::protocolScript},
                   {"cmdline", fuzz::commandLine},    {"modbus", fuzz::modbusRequest},
                   {"archive", fuzz::archiveFiles}};
    for (const auto &r : readers)
        EXPECT_GE(test::replayCorpus(r.dir, r.entry), 2) << r.dir;
}

} // namespace
