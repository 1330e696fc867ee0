#pragma once
// The command server's client list (`CheckListClients`): names of accepted clients, each ticked or not. The
// operator edits it on the GUI thread while connection threads check names against it, so every access takes
// the list's own lock.
#include "plc/settings/PlcSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <mutex>

namespace scada {

class ClientList {
public:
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
    void rebuildKeys();

    mutable std::mutex mutex_;
    QList<ClientEntry> entries_;
    QList<QByteArray> keys_; // upper-cased Windows-1251 names of the ticked entries

};

} // namespace scada
