// The real-time monitor's project loading: the site's plant project (about 2000 nodes) into the tree model and
// into the tree view's model, and generated projects of 5,000, 20,000 and 80,000 channels. Targets: the site's
// project under 100 ms with its view, the 20,000 channels under 1 s, and the reading growing with the file: the
// 80,000 channels within 4.5 times the 20,000 (CPU time).
#include "monitor/project/ProjectModel.h"
#include "monitor/view/MonitorIcons.h"
#include "monitor/view/TreeMirror.h"
#include "platform/Codec1251.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <malloc.h>

using namespace scada;

namespace {

const QString kSitePro = QStringLiteral(SCADA_SOURCE_DIR "/site/System/Project/PLC_1.pro");

// `channels` channels in branches of 200, with every key a channel carries.
QString generatedProject(const QTemporaryDir &dir, int channels = 20000)
{
    constexpr int kPerBranch = 200;
    const int kBranches = channels / kPerBranch;
    QStringList pro{QStringLiteral("[RootPro]"), QStringLiteral("Name=GEN"),
                    QStringLiteral("ItemsCount=%1").arg(kBranches * (kPerBranch + 1))};
    QStringList tre{QStringLiteral("Проект")};
    int i = 0;
    for (int b = 0; b < kBranches; ++b) {
        tre << QStringLiteral("\tВетвь %1").arg(b);
        pro << QStringLiteral("[Item_%1]").arg(++i) << QStringLiteral("ChenOK=0") << QStringLiteral("Name=B%1").arg(b);
        for (int c = 0; c < kPerBranch; ++c) {
            const int w = (b * kPerBranch + c) % 2000;
            tre << QStringLiteral("\t\tКанал %1").arg(c);
            pro << QStringLiteral("[Item_%1]").arg(++i) << QStringLiteral("ImagIndex=59") << QStringLiteral("ChenOK=1")
                << QStringLiteral("Protect=0") << QStringLiteral("Name=CH_%1_%2").arg(b).arg(c)
                << QStringLiteral("Hint=Канал %1 ветви %2").arg(c).arg(b) << QStringLiteral("Index=%1").arg(i)
                << QStringLiteral("IndexTree=%1").arg(i) << QStringLiteral("TypeCh=Параметр")
                << QStringLiteral("Format=Int") << QStringLiteral("ValType=°C") << QStringLiteral("Ins=0")
                << QStringLiteral("Mul=10") << QStringLiteral("PLCDamp=PLC_1")
                << QStringLiteral("AdrDampPLC=%1.%2").arg(w).arg(c % 16, 2, 10, QLatin1Char('0'))
                << QStringLiteral("AdrInDev=") << QStringLiteral("TimeMin=1") << QStringLiteral("TimeMax=1")
                << QStringLiteral("Prior=0") << QStringLiteral("Funct=-") << QStringLiteral("VisiOK=1")
                << QStringLiteral("SaveOK=0") << QStringLiteral("ComparOK=0") << QStringLiteral("CompMax=100")
                << QStringLiteral("CompMin=0") << QStringLiteral("Modified=0");
        }
    }
    auto save = [&](const QString &name, const QStringList &lines) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(toCp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    };
    save(QStringLiteral("GEN.pro"), pro);
    save(QStringLiteral("GEN.tre"), tre);
    return dir.filePath(QStringLiteral("GEN.pro"));
}

// warm: two loads run untimed first (a load builds its tree while the one before still stands), so that the timed
// loads reuse the memory they took from the system.
void loadAndMirror(benchmark::State &state, const QString &file, bool withView, bool warm = false)
{
    ProjectModel model;
    QStandardItemModel items;
    QTreeView view;
    view.setModel(&items);
    for (int i = 0; warm && i < 2; ++i)
        model.load(file, true);
    for (auto _ : state) {
        const ProjectLoadResult r = model.load(file, true);
        if (r.status != ProjectLoadStatus::Loaded) {
            state.SkipWithError("the project did not load");
            return;
        }
        if (withView) {
            MirrorTree(items, model.nodes(), &ProjectTreeIcon);
            view.expand(items.index(0, 0));
        }
    }
    state.counters["nodes"] = model.count();
}

void BM_SiteProjectIntoModel(benchmark::State &state) { loadAndMirror(state, kSitePro, false); }
BENCHMARK(BM_SiteProjectIntoModel)->Unit(benchmark::kMillisecond);

void BM_SiteProjectIntoModelAndView(benchmark::State &state) { loadAndMirror(state, kSitePro, true); }
BENCHMARK(BM_SiteProjectIntoModelAndView)->Unit(benchmark::kMillisecond);

void BM_Generated20000IntoModel(benchmark::State &state)
{
    QTemporaryDir dir;
    loadAndMirror(state, generatedProject(dir), false);
}
BENCHMARK(BM_Generated20000IntoModel)->Unit(benchmark::kMillisecond);

// The reading alone at three sizes: its time grows with the file. Each size is timed after untimed loads: a
// process's first loads take their memory (about 1 KiB a channel) fresh from the system, and on a virtual machine
// each new page costs tens of microseconds, more than the reading. Timed in a single load, the 80,000 channels
// measured that alone, while the smaller sizes spread it over their many loads; each size now runs for two
// seconds, so that a load that still finds the memory of the ones before it scattered counts as one of many.
void BM_GeneratedIntoModel(benchmark::State &state)
{
    QTemporaryDir dir;
    loadAndMirror(state, generatedProject(dir, int(state.range(0))), false, true);
}
BENCHMARK(BM_GeneratedIntoModel)->Arg(5000)->Arg(20000)->Arg(80000)->MinTime(2)->Unit(benchmark::kMillisecond);

void BM_Generated20000IntoModelAndView(benchmark::State &state)
{
    QTemporaryDir dir;
    loadAndMirror(state, generatedProject(dir), true);
}
BENCHMARK(BM_Generated20000IntoModelAndView)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Memory a load frees stays with the process for the next one (glibc gives a freed tree of tens of megabytes
    // back to the system at once, and each page taken again costs tens of microseconds on a virtual machine).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
