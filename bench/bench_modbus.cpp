// Reads of 125 registers per second from the Modbus TCP server, with 1 and 10 clients, against a minimal
// libmodbus server serving the same registers in the same run. Target: at least 0.9 of the reference.
#include "plc/modbus/MdbCore.h"
#include "plc/modbus/MdbServer.h"
#include "tags/ListView.h"
#include "tags/StationTable.h"

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <modbus.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace scada;

namespace {

// Each request reads this many registers, 125, the most one Modbus read of holding registers may
// ask for; both servers hold addresses 0..124 with the value 1000 + address.
constexpr int kRegisters = 125;

// The plain libmodbus way: one mapping, a thread per connection, modbus_receive and modbus_reply.
class ReferenceServer {
public:
    // Binding to loopback port 0 lets the system pick a free port, which getsockname reads back;
    // the acceptor thread starts only after port_ is set.
    ReferenceServer()
    {
        mapping_ = modbus_mapping_new_start_address(0, 0, 0, 0, 0, kRegisters, 0, 0);
        for (int i = 0; i < kRegisters; ++i)
            mapping_->tab_registers[i] = static_cast<uint16_t>(1000 + i);
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        ::listen(listen_, 16);
        socklen_t len = sizeof sa;
        getsockname(listen_, reinterpret_cast<sockaddr *>(&sa), &len);
        port_ = ntohs(sa.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    // Order matters: shutting the listening socket makes accept fail so acceptLoop returns,
    // joining it first means no new connection is added, then shutting each client socket makes
    // modbus_receive fail so every serve thread ends and can be joined; the mapping is freed last
    // because those threads read it.
    ~ReferenceServer()
    {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        acceptor_.join();
        {
            std::lock_guard lock(m_);
            for (int fd : fds_)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (auto &t : threads_)
            t.join();
        ::close(listen_);
        modbus_mapping_free(mapping_);
    }
    uint16_t port() const { return port_; }

private:
    void acceptLoop()
    {
        while (!stop_) {
            // A failed accept, including the one the destructor causes, ends the loop.
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0)
                return;
            // The lock covers fds_ and threads_ together, as the destructor reads fds_ under the
            // same mutex.
            std::lock_guard lock(m_);
            fds_.push_back(fd);
            threads_.emplace_back([this, fd] { serve(fd); });
        }
    }
    void serve(int fd)
    {
        // The context never connects; modbus_set_socket hands it the accepted descriptor, and
        // modbus_close closes that descriptor at the end.
        modbus_t *ctx = modbus_new_tcp("127.0.0.1", 0);
        modbus_set_socket(ctx, fd);
        uint8_t q[MODBUS_TCP_MAX_ADU_LENGTH];
        for (;;) {
            const int rc = modbus_receive(ctx, q);
            // A negative result means the client closed or the read failed; a zero result carries
            // no request to answer and the loop waits again.
            if (rc < 0)
                break;
            if (rc > 0 && modbus_reply(ctx, q, rc, mapping_) < 0)
                break;
        }
        modbus_close(ctx);
        modbus_free(ctx);
    }

    modbus_mapping_t *mapping_ = nullptr;
    int listen_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::mutex m_;
    std::vector<int> fds_;
    std::vector<std::thread> threads_;
};

// core is declared before ours because ours is built on a reference to it.
struct Servers {
    MdbCore core;
    MdbServer ours{core};
    std::unique_ptr<ReferenceServer> reference = std::make_unique<ReferenceServer>();

    Servers()
    {
        // Each of the 125 rows is mapped by BuildMdbMap, and image word i gets 1000 + i, the same
        // values the reference serves.
        ListModel list;
        for (int i = 0; i < kRegisters; ++i) {
            ListRow r;
            r.SubItems = QStringList{QString(), QStringLiteral("[0]%1").arg(i), QString::number(i + 1), QString()};
            list.add(std::move(r));
            SetImageWord(0, i, static_cast<uint16_t>(1000 + i));
        }
        core.setMap(BuildMdbMap(list));
        ours.start(QStringLiteral("127.0.0.1"), 0);
    }
};

// Built on the first call and shared by every benchmark and thread; main calls it before the runs
// so that no run pays for the start-up.
Servers &servers()
{
    static Servers s;
    return s;
}

void readLoop(benchmark::State &state, uint16_t port)
{
    // Each benchmark thread opens its own connection, so clients:10 means ten concurrent
    // connections.
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", port);
    if (modbus_connect(ctx) != 0) {
        state.SkipWithError("connect failed");
        modbus_free(ctx);
        return;
    }
    uint16_t regs[kRegisters];
    for (auto _ : state) {
        // Any count other than 125 counts as a failed read.
        if (modbus_read_registers(ctx, 0, kRegisters, regs) != kRegisters) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(regs[kRegisters - 1]);
    }
    // One item per read, so items_per_second is reads per second.
    state.SetItemsProcessed(state.iterations());
    modbus_close(ctx);
    modbus_free(ctx);
}

constexpr int kRounds = 3;
constexpr double kMinTime = 1.0;
const int kClientCounts[] = {1, 10};

// The library appends further parts after a slash (threads, real time, minimum time), so main
// matches a run by this name plus "/".
std::string runName(const char *server, int clients, int round)
{
    return std::string("Read125/") + server + "/clients:" + std::to_string(clients) + "/round:" + std::to_string(round);
}

// Rounds alternate the two servers, so that a change in the machine's load weighs on both alike.
void registerAll()
{
    for (int round = 0; round < kRounds; ++round)
        for (int clients : kClientCounts) {
            benchmark::RegisterBenchmark(runName("ours", clients, round).c_str(),
                                         [](benchmark::State &s) { readLoop(s, servers().ours.port()); })
                ->Threads(clients)->UseRealTime()->MinTime(kMinTime);
            benchmark::RegisterBenchmark(runName("reference", clients, round).c_str(),
                                         [](benchmark::State &s) { readLoop(s, servers().reference->port()); })
                ->Threads(clients)->UseRealTime()->MinTime(kMinTime);
        }
}

// Keeps each run's reads per second so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Rates are keyed by the full run name; the console output is unchanged.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (auto it = r.counters.find("items_per_second"); it != r.counters.end())
                rates[r.benchmark_name()] = it->second.value;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    servers();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int clients : kClientCounts) {
        std::vector<double> ratios, ours, refs;
        for (int round = 0; round < kRounds; ++round) {
            auto find = [&](const char *server) {
                for (const auto &[name, rate] : reporter.rates)
                    if (name.rfind(runName(server, clients, round) + "/", 0) == 0)
                        return rate;
                // A run that was filtered out or skipped gives 0.0 and drops that round from the
                // ratios.
                return 0.0;
            };
            const double o = find("ours"), r = find("reference");
            if (o > 0 && r > 0) {
                ours.push_back(o);
                refs.push_back(r);
                ratios.push_back(o / r);
            }
        }
        if (ratios.empty())
            continue;
        // With three rounds, ratios 0.88, 0.93 and 0.97 give index 3 / 2 = 1, a median of 0.93;
        // with an even count the upper middle is taken.
        std::sort(ratios.begin(), ratios.end());
        std::printf("%2d client(s): reads/s ours", clients);
        for (double o : ours)
            std::printf(" %.0f", o);
        std::printf(", reference");
        for (double r : refs)
            std::printf(" %.0f", r);
        std::printf("; median ratio %.2f (target >= 0.90)\n", ratios[ratios.size() / 2]);
    }
    // The reference server is left to the static object's destruction at exit.
    servers().ours.stop();
    benchmark::Shutdown();
    return 0;
}
