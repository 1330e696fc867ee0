#pragma once
// The command server's client list (`CheckListClients`): names of accepted clients, each ticked or not. The
// operator edits it on the GUI thread while connection threads check names against it, so every access takes
// the list's own lock.
#include <QByteArray>
#include <QString>
#include <QVector>
#include <mutex>

namespace scada {

class IniFile;

struct ClientEntry {
    QString name;
    bool ticked = false;
    bool operator==(const ClientEntry &) const = default;
};

class ClientList {
public:
    QVector<ClientEntry> entries() const;
    void setEntries(const QVector<ClientEntry> &entries);
    void append(const QString &name, bool ticked);
    void setTicked(int index, bool ticked);
    void clear();
    int count() const;

    // Ticked entries whose name equals `client` without regard to ASCII case.
    int admittedCount(const QByteArray &client) const;
    // The first entry's name, empty when the list is empty.
    QString firstName() const;

    // Fills the list from [TCP_SERVER] CLIENTSCOUNT, CLIENT_<n>, CLEN_<n>. With no entries given the list is
    // left as it is.
    void load(const IniFile &plcm);

private:
    void rebuildKeys();

    mutable std::mutex mutex_;
    QVector<ClientEntry> entries_;
    QVector<QByteArray> keys_; // upper-cased Windows-1251 names of the ticked entries

};

} // namespace scada
