#pragma once
// The simulated PLCs: 2,000 holding words per slave address, the Modbus functions 03, 06, 16 and the bit function
// 0x41, the RTU and ASCII framings with their own CRC and LRC, the per-request faults and the moving plant.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace plcsim {

constexpr int kWords = 2000;

uint16_t crc16(const QByteArray &bytes); // CRC-16/MODBUS
uint8_t lrc(const QByteArray &bytes);    // two's complement of the byte sum

// RTU: slave, PDU, CRC low byte first. A frame with a bad CRC or shorter than 4 bytes gives nullopt.
std::optional<QByteArray> rtuPayload(const QByteArray &frame);
QByteArray rtuFrame(const QByteArray &payload);
// ASCII: ':' hex pairs of slave, PDU and LRC, CR LF. `line` may or may not end with CR LF.
std::optional<QByteArray> asciiPayload(const QByteArray &line);
QByteArray asciiFrame(const QByteArray &payload);

// Copy and Stray come along with the other faults: a reply delayed and copied, say. They queue apart from them.
enum class FaultKind { Drop, Delay, BadSum, Truncate, Garbage, OtherPort, Copy, Stray };

struct Fault {
    FaultKind kind = FaultKind::Drop;
    int arg = 0;    // delay in ms; copy and stray: ms after the reply (a copy at 0 goes in the reply's datagram)
    int argMax = 0; // delay: above arg, each request waits a random time from arg to argMax ms
    int count = 1;  // requests it applies to; -1 = every request

    bool extra() const { return kind == FaultKind::Copy || kind == FaultKind::Stray; }
};

// Parses "KIND [COUNT|*] [ARG]"; KIND is drop, delay, badsum, truncate, garbage, otherport, copy or stray. A delay's
// ARG may be a range "MIN-MAX".
std::optional<Fault> parseFault(const QString &faultText, QString *error);

// A condition of a plant item: every term holds. A term is a bit of a word that is set (or, negated, clear), a
// word that holds one of some values, or a word (signed) below or above a value; the words are the item's slave's.
struct PlantTerm {
    int word = 0;
    int bit = -1;        // -1: a value test
    bool negate = false;
    QList<int> values;
    char compare = '=';  // '=': one of the values; '<', '>': below, above values[0]
};

struct PlantItem {
    enum Kind { Drift, Pump, Alarm, Steps, Bit, Count, Count32, Runtime, Set, Sum } kind = Drift;
    int slave = 1, word = 0, bit = 0;
    int a = 0, b = 0, c = 1; // drift: min, max, step; pump: on steps, off steps; alarm: period, active, from;
                             // count: steps per unit; runtime: the minutes word; set: the value; sum: divisor
    QList<int> values;       // steps: the values the word takes in turn
    QList<int> holds;        // steps: how many steps each value is held
    QList<QList<int>> terms; // sum: the words of each product
    QList<PlantTerm> when;   // the item moves only while this holds
    int phase = 0;
};

// The PLC's event area: a 10-word header (index of the last event in word 0, records held in word 3, signature
// 0xAAAA in word 8) and a ring of 5-word records: BCD time (year-2000|month, day|hour, minute|second), channel code
// (bit in bits 0-3, word in 4-12, 1 = on or 2 = off in 14-15, 0 for a value) and value.
struct EventArea {
    int slave = 0; // 0: the plant has none
    int start = 0;
    int capacity = 0;
    quint32 total = 0; // events recorded since the plant was loaded
};

// A channel whose changes go into the event area: a bit (switched on or off) or a whole word (its new value).
struct EventWatch {
    int slave = 1, word = 0, bit = -1;
    uint16_t last = 0;
};

class SimCore {
public:
    explicit SimCore(quint32 seed = 1);

    // Slaves that answer; empty = every address 1..247.
    QList<int> slaves;

    bool answers(int slave) const;
    uint16_t word(int slave, int w) const;
    void setWord(int slave, int w, uint16_t v);

    // The reply payload (slave + PDU) to a request payload; empty when nothing is to be answered.
    QByteArray handle(const QByteArray &payload);

    // Faults waiting for the next requests; the first one applies to the next request, and the first copy or stray
    // fault along with it.
    void addFault(const Fault &f) { (f.extra() ? extras_ : faults_).push_back(f); }
    void clearFaults()
    {
        faults_.clear();
        extras_.clear();
    }
    std::optional<Fault> takeFault() { return take(faults_); }
    std::optional<Fault> takeExtra() { return take(extras_); }
    // Slaves that hear requests but never answer (a station off the line).
    QList<int> silent;
    // The time a delay fault holds this reply back, ms.
    int delayOf(const Fault &f);

    // The moving plant (the language is described in main.cpp).
    bool loadPlant(const QString &text, QString *error);
    void defaultPlant();
    void tickPlant();
    bool plantOn = false;
    // The time written into event records.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // Records one event in the event area (nothing when the plant has none).
    void recordEvent(uint16_t code, int16_t value);
    const EventArea &eventArea() const { return events_; }

    int requests = 0, replies = 0;

private:
    std::vector<uint16_t> &image(int slave);
    bool conditionHolds(const PlantItem &it) const;
    void tickItem(PlantItem &it, bool on);
    QByteArray exception(int slave, int fn, int code) const;

    bool parseEventLine(const QString &kind, const QStringList &f);
    void startEvents();
    void watchEvents();

    QHash<int, std::vector<uint16_t>> images_;
    EventArea events_;
    QList<EventWatch> watches_;
    static std::optional<Fault> take(QList<Fault> &faults);

    QList<Fault> faults_, extras_;
    QList<PlantItem> plant_;
    QRandomGenerator rng_;
};

} // namespace plcsim
