/*
 * Keeps the client entries and, for fast checks, the upper-cased Windows-1251 names of the ticked
 * ones. Every writer takes the exclusive lock, changes entries_ and calls rebuildKeys(), which
 * also gives the list a new revision. admittedCount() first checks a per-thread memo against that
 * revision and takes the shared lock only on a miss.
 */
#include "plc/server/ClientList.h"

#include "platform/Codec1251.h"
#include "tags/TextTools.h"

#include <algorithm>
#include <mutex>

namespace scada {

namespace {

// A single counter serves all lists and starts at 1, so no two list states share a revision and a
// fresh memo's 0 never matches.
uint64_t nextRevision()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// A thread's last check: the name asked, the answer and the list's revision it holds for.
struct AdmittedMemo {
    uint64_t revision = 0;
    QByteArray client;
    int count = 0;
};

} // namespace

ClientList::ClientList() : revision_(nextRevision()) {}

QList<ClientEntry> ClientList::entries() const
{
    std::shared_lock lock(mutex_);
    return entries_;
}

void ClientList::setEntries(const QList<ClientEntry> &entries)
{
    std::lock_guard lock(mutex_);
    entries_ = entries;
    rebuildKeys();
}

void ClientList::rebuildKeys()
{
    keys_.clear();
    for (const ClientEntry &e : entries_)
        if (e.admitted)
            keys_.append(asciiUpper(toCp1251(e.name)));
    // The release store pairs with the acquire in admittedCount(): a thread that sees the new
    // revision also sees the rebuilt keys_.
    revision_.store(nextRevision(), std::memory_order_release);
}

void ClientList::append(const QString &name, bool ticked)
{
    std::lock_guard lock(mutex_);
    entries_.append({name, ticked});
    rebuildKeys();
}

void ClientList::setTicked(int index, bool ticked)
{
    std::lock_guard lock(mutex_);
    if (index >= 0 && index < entries_.size())
        entries_[index].admitted = ticked;
    rebuildKeys();
}

void ClientList::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    rebuildKeys();
}

int ClientList::count() const
{
    std::shared_lock lock(mutex_);
    return static_cast<int>(entries_.size());
}

int ClientList::admittedCount(const QByteArray &client) const
{
    // A connection names the same client in request after request.
    thread_local AdmittedMemo memo;
    if (memo.revision == revision_.load(std::memory_order_acquire) && memo.client == client)
        return memo.count;
    // Upper-cased before taking the lock so the shared section only counts.
    const QByteArray wanted = asciiUpper(client);
    std::shared_lock lock(mutex_);
    // Read under the shared lock, where keys_ cannot change, so the stored revision matches the
    // keys counted.
    memo.revision = revision_.load(std::memory_order_relaxed);
    memo.client = client;
    // Duplicate ticked names each count: two ticked entries named "Plc" give 2 for "PLC".
    memo.count = static_cast<int>(std::count(keys_.cbegin(), keys_.cend(), wanted));
    return memo.count;
}

QString ClientList::firstName() const
{
    std::shared_lock lock(mutex_);
    return entries_.isEmpty() ? QString() : entries_.first().name;
}

} // namespace scada
