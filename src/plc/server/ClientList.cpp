#include "plc/server/ClientList.h"

#include "platform/Codec1251.h"
#include "plc/server/Translator.h"

#include <algorithm>

namespace scada {

QList<ClientEntry> ClientList::entries() const
{
    std::lock_guard lock(mutex_);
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
    keys_.clear();
}

int ClientList::count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(entries_.size());
}

int ClientList::admittedCount(const QByteArray &client) const
{
    const QByteArray wanted = asciiUpper(client);
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(keys_.cbegin(), keys_.cend(), wanted));
}

QString ClientList::firstName() const
{
    std::lock_guard lock(mutex_);
    return entries_.isEmpty() ? QString() : entries_.first().name;
}

} // namespace scada
