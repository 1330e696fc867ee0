/*
 * Serves Modbus requests against the station images through a register map. BuildMdbMap turns the
 * rows of a map list into a 65536-entry table by parsing each row's register cell and its
 * station/word/bit channel text. setMap publishes such a table through an atomic pointer and keeps
 * every earlier one alive, so connection threads read it without a lock. handle checks the
 * function and the PDU length, then readBits, readWords or write look each register up through
 * entry, which also applies the register window, and touch image words only through the
 * station-table calls. Served requests are counted, and the last read and the last write are
 * copied into fixed slots for the window.
 */
#include "plc/modbus/MdbCore.h"

#include "platform/Diagnostics.h"
#include "tags/ListView.h"
#include "tags/StationTable.h"

#include <array>
#include <climits>
#include <cstring>

namespace scada {

namespace {

// The value of a single-coil write that means on; the only other value it accepts is 0.
constexpr uint16_t kCoilOn = 0xFF00;

// Big-endian word starting at byte `at`; callers check the PDU size first. Bytes 0x01 0x90 give
// 400.
uint16_t be16(const QByteArray &b, int at)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(b[at]) << 8) | static_cast<uint8_t>(b[at + 1]));
}

// Decimal only, after trimming; on failure v is left at toInt's 0 and false is returned.
bool readNumber(const QString &text, int &v)
{
    bool ok = false;
    v = text.trimmed().toInt(&ok, 10);
    return ok;
}

// Channel text for the write event: Plc 0, Wrd 407, Bit 3 gives "[0]407.03", and a whole-word
// entry gives "[0]407".
QString targetText(const TMdbMapRec &e)
{
    QString t = QStringLiteral("[%1]%2").arg(e.Plc).arg(e.Wrd);
    if (e.Bit != 255)
        t += QStringLiteral(".%1").arg(e.Bit, 2, 10, QLatin1Char('0'));
    return t;
}

} // namespace

// Only station and word are checked here; callers that need a bit check Bit themselves.
bool TMdbMapRec::valid() const { return Plc >= 0 && Plc < MaxPLC && Wrd >= 0 && Wrd < MaxDumpWord; }

// Bytes 1..2 of the PDU; the quantity below is bytes 3..4.
uint16_t MdbRequest::address() const { return Pdu.size() >= 3 ? be16(Pdu, 1) : 0; }

uint16_t MdbRequest::quantity() const { return Pdu.size() >= 5 ? be16(Pdu, 3) : 0; }

// ---- Map file ----

int ParseAddrBit(const QString &wordText)
{
    const qsizetype dot = wordText.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return -1;
    int bit = -1;
    // "407.3" and "407.03" both give 3; "407.16" or "407.x" give -1, the same as having no point.
    if (!readNumber(wordText.mid(dot + 1), bit) || bit < 0 || bit > 15)
        return -1;
    return bit;
}

bool ParseChannelAddr(const QString &text, int &plc, int &wrd, int &bit)
{
    const QString t = text.trimmed();
    // A "-" cell marks a row with no channel.
    if (t.isEmpty() || t == QLatin1String("-") || !t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    // The station is the number between "[" and the first "]" and must be below MaxPLC.
    if (close < 0 || !readNumber(t.mid(1, close - 1), plc) || plc < 0 || plc >= MaxPLC)
        return false;
    QString rest = t.mid(close + 1);
    // A point right after "]" is allowed: "[1].12" reads as station 1, word 12, and bit -1,
    // because "12" has no point.
    if (rest.startsWith(QLatin1Char('.')))
        rest.remove(0, 1);
    // The word is the text up to the next point. It is not range-checked here; TMdbMapRec::valid
    // rejects it when the map is used.
    if (!readNumber(rest.section(QLatin1Char('.'), 0, 0), wrd))
        return false;
    bit = ParseAddrBit(rest);
    return true;
}

int ParsePnu(const QString &text)
{
    int r = -1;
    // "400.5" gives 400; "65536" and "-1" give -1.
    if (!readNumber(text.section(QLatin1Char('.'), 0, 0), r) || r < 0 || r >= kMdbMapSize)
        return -1;
    return r;
}

std::shared_ptr<const MdbMap> BuildMdbMap(const ListModel &list)
{
    SetLastProc("BuildMdbMap");
    // Every register starts unmapped (Plc and Wrd -1), so a row that fails to parse leaves its
    // register unmapped.
    auto map = std::make_shared<MdbMap>(kMdbMapSize);
    for (const ListRow &row : list.items()) {
        const int r = ParsePnu(row.SubItems.value(MdbColPnu));
        int plc = 0, wrd = 0, bit = -1;
        if (r < 0 || !ParseChannelAddr(row.SubItems.value(MdbColAddr), plc, wrd, bit))
            continue;
        // A later row with the same register replaces the whole earlier entry.
        TMdbMapRec &e = (*map)[static_cast<size_t>(r)];
        e.Plc = plc;
        e.Wrd = wrd;
        // 255 marks a whole-word entry.
        e.Bit = bit >= 0 ? static_cast<uint8_t>(bit) : uint8_t{255};
        // Only a "W" cell, in either case and with spaces ignored, makes the register writable.
        e.Writable = row.SubItems.value(MdbColWrite).trimmed().compare(QLatin1String("W"), Qt::CaseInsensitive) == 0;
    }
    return map;
}

// ---- Core ----

MdbCore::MdbCore() { setMap(nullptr); }

void MdbCore::setMap(std::shared_ptr<const MdbMap> map)
{
    // A null or wrongly sized map is replaced by an all-unmapped one. That way entry can index any
    // register 0..65535, and current_ is never null once the constructor has run.
    if (!map || map->size() != kMdbMapSize)
        map = std::make_shared<MdbMap>(kMdbMapSize);
    std::lock_guard lock(mapMutex_);
    // Keeping the map in maps_ keeps valid the raw pointer that a connection thread may still
    // hold. The release store pairs with the acquire in currentMap, so the table's contents are
    // seen complete.
    maps_.push_back(map);
    current_.store(map.get(), std::memory_order_release);
}

std::shared_ptr<const MdbMap> MdbCore::map() const
{
    std::lock_guard lock(mapMutex_);
    // The last one pushed is the one current_ points to.
    return maps_.back();
}

void MdbCore::recordLast(LastSlot &slot, const MdbRequest &req, const uint16_t *values, int count)
{
    // Only the last request matters: when another connection is recording its own right now, this one is skipped
    // rather than waited for.
    std::unique_lock lock(lastMutex_, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    slot.valid = true;
    slot.tid = req.TransactionId;
    slot.pid = req.ProtocolId;
    slot.len = req.Length;
    slot.unit = req.UnitId;
    // A PDU longer than the slot's 256 bytes is cut.
    slot.pduLen = static_cast<int>(std::min<qsizetype>(req.Pdu.size(), sizeof slot.pdu));
    std::memcpy(slot.pdu, req.Pdu.constData(), static_cast<size_t>(slot.pduLen));
    slot.count = count;
    // count is at most kMaxItems (125), the size of values; bit reads pass null and 0.
    std::copy(values, values + count, slot.values);
}

MdbLastRequest MdbCore::lastOf(const LastSlot &slot) const
{
    // This takes the same lock as recordLast, so a copy never mixes two requests; a record
    // attempted while this runs is dropped.
    std::lock_guard lock(lastMutex_);
    MdbLastRequest l;
    l.Valid = slot.valid;
    l.Request.TransactionId = slot.tid;
    l.Request.ProtocolId = slot.pid;
    l.Request.Length = slot.len;
    l.Request.UnitId = slot.unit;
    l.Request.Pdu = QByteArray(reinterpret_cast<const char *>(slot.pdu), slot.pduLen);
    l.Values.assign(slot.values, slot.values + slot.count);
    return l;
}

void MdbCore::setRegisterWindow(int regMin, int regMax)
{
    regMin_ = regMin;
    regMax_ = regMax;
}

const TMdbMapRec *MdbCore::entry(const MdbMap &m, int r) const
{
    // Outside RegMin..RegMax or outside the table, the register counts as unmapped, as does an
    // entry with a bad station or word.
    if (r < regMin_.load(std::memory_order_relaxed) || r > regMax_.load(std::memory_order_relaxed) || r < 0
        || r >= kMdbMapSize)
        return nullptr;
    const TMdbMapRec &e = m[static_cast<size_t>(r)];
    return e.valid() ? &e : nullptr;
}

uint16_t MdbCore::MapReadWord(int r) const
{
    const TMdbMapRec *e = entry(currentMap(), r);
    // An unmapped register reads as 0, not as an error.
    return e ? ImageWord(e->Plc, e->Wrd) : 0;
}

uint8_t MdbCore::MapReadBit(int r) const
{
    const TMdbMapRec *e = entry(currentMap(), r);
    // A whole-word entry (Bit 255) reads as a clear bit.
    if (!e || e->Bit > 15)
        return 0;
    // A set bit is returned as 255 and a clear one as 0.
    return (ImageWord(e->Plc, e->Wrd) >> e->Bit) & 1 ? 255 : 0;
}

bool MdbCore::MapWriteWord(int r, uint16_t value)
{
    const TMdbMapRec *e = entry(currentMap(), r);
    // The word is written whole, even when the entry names a bit.
    if (!e || !e->Writable)
        return false;
    SetImageWord(e->Plc, e->Wrd, value);
    return true;
}

bool MdbCore::MapWriteBit(int r, bool value)
{
    const TMdbMapRec *e = entry(currentMap(), r);
    if (!e || !e->Writable || e->Bit > 15)
        return false;
    SetImageBit(e->Plc, e->Wrd, e->Bit, value);
    return true;
}

bool MdbCore::isServedFunction(uint8_t f)
{
    switch (f) {
    case mdb::kReadCoils:
    case mdb::kReadInputBits:
    case mdb::kReadHolding:
    case mdb::kReadInput:
    case mdb::kWriteCoil:
    case mdb::kWriteRegister:
    case mdb::kWriteCoils:
    case mdb::kWriteRegisters:
        return true;
    default:
        return false;
    }
}

QByteArray MdbCore::refuse(const MdbRequest &req, uint8_t code)
{
    // Every refusal is counted as an error, including one for an unknown function.
    ++MdbErrorCount_;
    if (hooks_.error)
        hooks_.error(req, code);
    QByteArray r;
    // Function 3 refused with code 2 gives the bytes 0x83 0x02.
    r.append(static_cast<char>(req.function() | 0x80));
    r.append(static_cast<char>(code));
    return r;
}

QByteArray MdbCore::handle(const MdbRequest &req)
{
    const uint8_t f = req.function();
    if (!isServedFunction(f))
        return refuse(req, mdb::kIllegalFunction);
    // Every served function carries address and quantity (or value) in bytes 1..4, so a shorter
    // PDU is refused before those fields would read as 0.
    if (req.Pdu.size() < 5)
        return refuse(req, mdb::kIllegalDataValue);
    // The map is taken once, so a map replaced in mid-request does not change the entries that
    // this request sees.
    const MdbMap &m = currentMap();
    switch (f) {
    case mdb::kReadCoils:
    case mdb::kReadInputBits:
        return readBits(req, m);
    case mdb::kReadHolding:
    case mdb::kReadInput:
        return readWords(req, m);
    default:
        return write(req, m);
    }
}

namespace {
// Count and address checks shared by every function: 1..125 items inside the protocol's address space.
uint8_t checkRange(int address, int count)
{
    if (count < 1 || count > mdb::kMaxItems)
        return mdb::kIllegalDataAddress;
    // Protocol addresses are zero-based and register numbers start at address + 1: address 65530
    // with count 10 is refused.
    if (address + count > kMdbMapSize)
        return mdb::kIllegalDataAddress;
    return 0;
}
} // namespace

void MdbCore::readItems(const MdbMap &m, int a, int n, const TMdbMapRec **items, uint16_t *words) const
{
    // One hold of the image lock per station, over the span of words the request touches.
    std::array<int, MaxPLC> lo, hi;
    // lo and hi collect, per station, the lowest and highest word needed; hi -1 marks a station
    // the request does not touch.
    lo.fill(INT_MAX);
    hi.fill(-1);
    for (int i = 0; i < n; ++i) {
        // The register number is the protocol address plus one.
        const TMdbMapRec *e = entry(m, a + 1 + i);
        items[i] = e;
        words[i] = 0;
        if (e) {
            const auto p = static_cast<size_t>(e->Plc);
            lo[p] = std::min(lo[p], e->Wrd);
            hi[p] = std::max(hi[p], e->Wrd);
        }
    }
    for (size_t p = 0; p < MaxPLC; ++p) {
        if (hi[p] < 0)
            continue;
        // Large enough for any span, since every valid word is below MaxDumpWord.
        uint16_t span[MaxDumpWord];
        // One call per station reads the whole span: words 10 and 400 of station 0 are read as 391
        // words in a single call.
        ReadImageWords(static_cast<int>(p), lo[p], hi[p] - lo[p] + 1, span);
        for (int i = 0; i < n; ++i)
            if (items[i] && items[i]->Plc == static_cast<int>(p))
                words[i] = span[items[i]->Wrd - lo[p]];
    }
}

QByteArray MdbCore::readBits(const MdbRequest &req, const MdbMap &m)
{
    if (req.Pdu.size() != 5)
        return refuse(req, mdb::kIllegalDataValue);
    const int a = req.address(), n = req.quantity();
    if (const uint8_t code = checkRange(a, n))
        return refuse(req, code);
    std::array<const TMdbMapRec *, mdb::kMaxItems> items{};
    std::array<uint16_t, mdb::kMaxItems> words{};
    readItems(m, a, n, items.data(), words.data());
    // One bit per item, packed low bit first: with n = 10 there are 2 data bytes, and item 9 is
    // bit 1 of the second.
    QByteArray reply(2 + (n + 7) / 8, '\0');
    reply[0] = static_cast<char>(req.function());
    reply[1] = static_cast<char>((n + 7) / 8);
    for (int i = 0; i < n; ++i) {
        const TMdbMapRec *e = items[static_cast<size_t>(i)];
        // Whole-word and unmapped entries read as 0.
        if (e && e->Bit <= 15 && ((words[static_cast<size_t>(i)] >> e->Bit) & 1))
            reply[2 + i / 8] = static_cast<char>(reply[2 + i / 8] | (1 << (i % 8)));
    }
    // Bit reads record no values.
    recordLast(lastRead_, req, nullptr, 0);
    ++MdbReadCount_;
    return reply;
}

QByteArray MdbCore::readWords(const MdbRequest &req, const MdbMap &m)
{
    if (req.Pdu.size() != 5)
        return refuse(req, mdb::kIllegalDataValue);
    const int a = req.address(), n = req.quantity();
    if (const uint8_t code = checkRange(a, n))
        return refuse(req, code);
    std::array<const TMdbMapRec *, mdb::kMaxItems> items{};
    std::array<uint16_t, mdb::kMaxItems> values{};
    readItems(m, a, n, items.data(), values.data());
    // Uninitialized is fine because every byte is set below; the byte count 2n is at most 250, so
    // it fits in one byte.
    QByteArray reply(2 + 2 * n, Qt::Uninitialized);
    reply[0] = static_cast<char>(req.function());
    reply[1] = static_cast<char>(2 * n);
    for (int i = 0; i < n; ++i) {
        reply[2 + 2 * i] = static_cast<char>(values[static_cast<size_t>(i)] >> 8);
        reply[3 + 2 * i] = static_cast<char>(values[static_cast<size_t>(i)] & 0xFF);
    }
    recordLast(lastRead_, req, values.data(), n);
    ++MdbReadCount_;
    return reply;
}

QByteArray MdbCore::write(const MdbRequest &req, const MdbMap &m)
{
    const uint8_t f = req.function();
    // With writes off, the request is refused before any other check.
    if (!writesEnabled_.load())
        return refuse(req, mdb::kIllegalDataAddress);
    const bool single = f == mdb::kWriteCoil || f == mdb::kWriteRegister;
    const bool coils = f == mdb::kWriteCoil || f == mdb::kWriteCoils;
    const int a = req.address();
    // A single write carries a value, not a quantity, in bytes 3..4, so n is 1.
    const int n = single ? 1 : req.quantity();
    if (const uint8_t code = checkRange(a, n))
        return refuse(req, code);

    // The whole request is checked before anything is written.
    std::array<const TMdbMapRec *, mdb::kMaxItems> items{};
    for (int i = 0; i < n; ++i) {
        const TMdbMapRec *e = entry(m, a + 1 + i);
        // Coils need a bit entry and registers a whole-word entry; one bad register refuses the
        // whole request with nothing written.
        if (!e || !e->Writable || (coils ? e->Bit > 15 : e->Bit != 255))
            return refuse(req, mdb::kIllegalDataAddress);
        items[static_cast<size_t>(i)] = e;
    }
    std::array<uint16_t, mdb::kMaxItems> values{};
    if (single) {
        // A single write is exactly function, address and value.
        if (req.Pdu.size() != 5)
            return refuse(req, mdb::kIllegalDataValue);
        values[0] = be16(req.Pdu, 3);
        if (f == mdb::kWriteCoil && values[0] != kCoilOn && values[0] != 0)
            return refuse(req, mdb::kIllegalDataValue);
    } else {
        const int bytes = coils ? (n + 7) / 8 : 2 * n;
        // The byte count at Pdu[5] must match n, and the PDU must end right after the data: 10
        // coils need 2 bytes and a PDU of 8.
        if (req.Pdu.size() < 6 || static_cast<uint8_t>(req.Pdu[5]) != bytes || req.Pdu.size() != 6 + bytes)
            return refuse(req, mdb::kIllegalDataValue);
        for (int i = 0; i < n; ++i)
            values[static_cast<size_t>(i)] =
                coils ? static_cast<uint16_t>((static_cast<uint8_t>(req.Pdu[6 + i / 8]) >> (i % 8)) & 1)
                      : be16(req.Pdu, 6 + 2 * i);
    }

    for (int i = 0; i < n;) {
        const TMdbMapRec *e = items[static_cast<size_t>(i)];
        if (coils) {
            // Coils are written one at a time through SetImageBit.
            SetImageBit(e->Plc, e->Wrd, e->Bit, values[static_cast<size_t>(i)] != 0);
            ++i;
            continue;
        }
        // A run of registers on consecutive words of one station is written in one hold of the lock.
        int run = 1;
        // Registers mapped to [0]10, [0]11 and [1]5 give runs of 2 and 1.
        while (i + run < n && items[static_cast<size_t>(i + run)]->Plc == e->Plc
               && items[static_cast<size_t>(i + run)]->Wrd == e->Wrd + run)
            ++run;
        WriteImageWords(e->Plc, e->Wrd, run, &values[static_cast<size_t>(i)]);
        i += run;
    }

    recordLast(lastWrite_, req, values.data(), n);
    ++MdbWriteCount_;
    if (hooks_.write) {
        // FirstRegister is one-based; FirstTarget is the channel of the first item only.
        MdbWriteEvent w{req.Peer, f, a + 1, n, targetText(*items[0]), {values.begin(), values.begin() + n}};
        if (coils) // function 5 says "on" as 0xFF00
            for (uint16_t &v : w.Values)
                v = v != 0;
        hooks_.write(w);
    }

    // A single write is answered with its own request; a multiple write with function, address and
    // quantity, the PDU's first 5 bytes.
    if (single)
        return req.Pdu;
    QByteArray reply = req.Pdu.left(5);
    return reply;
}

// Three separate loads, so the values can be a request apart from each other.
MdbCounters MdbCore::counters() const { return {MdbReadCount_.load(), MdbWriteCount_.load(), MdbErrorCount_.load()}; }

MdbLastRequest MdbCore::lastRead() const { return lastOf(lastRead_); }

MdbLastRequest MdbCore::lastWrite() const { return lastOf(lastWrite_); }

} // namespace scada
