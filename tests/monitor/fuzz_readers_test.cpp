// The fuzz corpora of the real-time monitor's readers, replayed through their fuzz entry points.
#include "entries.h"
#include "support/FuzzReplay.h"

using namespace scada;

namespace {

// Uses the global-state fixture the readers' entry points run under.
class MonitorFuzzCorpus : public test::GlobalsFixture {};

TEST_F(MonitorFuzzCorpus, ReplaysEveryReader)
{
    // Each corpus folder name paired with the fuzz entry point that replays it.
    const struct {
        const char *dir;
        test::FuzzEntry entry;
    } readers[] = {{"tree", fuzz::treeFile},
                   {"project", fuzz::projectFiles},
                   {"monnet", fuzz::monitorNetConfig},
                   {"plot", fuzz::plotFiles},
                   {"mail", fuzz::mailIni},
                   {"lists", fuzz::listFiles},
                   {"arcreplies", fuzz::archiveReplies},
                   {"note", fuzz::objectNote},
                   {"picture", fuzz::pictureFile}};
    // Each corpus must report at least two replays, so an empty or near-empty corpus folder fails.
    for (const auto &r : readers)
        EXPECT_GE(test::replayCorpus(r.dir, r.entry), 2) << r.dir;
}

} // namespace
