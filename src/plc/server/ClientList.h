#pragma once
// The command server's client list (`CheckListClients`): names of accepted clients, each ticked or not. The
// operator edits it on the GUI thread while connection threads check names against it, so the list's own lock
// guards it, shared for the checks. Every change gives the list a new revision: a thread checking the same name
// again takes its last answer while the revision stands, without touching the lock that all connections share.
#include "plc/settings/PlcSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <shared_mutex>

namespace scada {

class ClientList {
public:
    ClientList();

    QList<ClientEntry> entries() const;
    void setEntries(const QList<ClientEntry> &entries);
    void append(const QString &name, bool ticked);
    void setTicked(int index, bool ticked);
    void clear();
    int count() const;

    // Ticked entries whose name equals `client` without regard to ASCII case.
    int admittedCount(const QByteArray &client) const;
    // The first entry's name, empty when the list is empty.
    QString firstName() const;

private:
    // Under the exclusive lock, after every change.
    void rebuildKeys();

    mutable std::shared_mutex mutex_;
    QList<ClientEntry> entries_;
    QList<QByteArray> keys_; // upper-cased Windows-1251 names of the ticked entries
    std::atomic<uint64_t> revision_; // unique among all lists and all their states
};

} // namespace scada
