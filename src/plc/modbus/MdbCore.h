#pragma once
// The Modbus register map and the request handlers. GUI-free and thread-safe: connection threads call handle()
// concurrently; image words are touched only through the station-table accessors, which take the image lock.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace scada {

class ListModel;

// One register (or coil) number of the map.
struct TMdbMapRec {
    int32_t Plc = -1;   // station 0..4, -1 unmapped
    int32_t Wrd = -1;   // image word 0..1999, -1 unmapped
    uint8_t Bit = 255;  // 0..15, or 255 for the whole word
    bool Writable = false;

    bool valid() const;
    bool operator==(const TMdbMapRec &) const = default;
};

inline constexpr int kMdbMapSize = 65536;
// Indexed by register number: the Modbus protocol address plus 1.
using MdbMap = std::vector<TMdbMapRec>;

// Columns of a map row ("Канал" is the caption).
enum MdbMapColumn { MdbColValue = 0, MdbColAddr = 1, MdbColPnu = 2, MdbColWrite = 3 };

// "[0]407.03", "[0]407", "[1].12": station and word, bit -1 when none is given. False when unusable.
bool ParseChannelAddr(const QString &text, int &plc, int &wrd, int &bit);
// The bit after the first "." of a word text when it is 0..15, else -1.
int ParseAddrBit(const QString &wordText);
// The register number of a "PNU" cell (the decimal part before a point), -1 when unreadable or out of 0..65535.
int ParsePnu(const QString &text);
// Builds the map from the rows of a map list; later rows override earlier ones with the same register.
std::shared_ptr<const MdbMap> BuildMdbMap(const ListModel &list);

namespace mdb {
// The function codes served; any other is refused with kIllegalFunction.
inline constexpr uint8_t kReadCoils = 1;
inline constexpr uint8_t kReadInputBits = 2;
inline constexpr uint8_t kReadHolding = 3;
inline constexpr uint8_t kReadInput = 4;
inline constexpr uint8_t kWriteCoil = 5;
inline constexpr uint8_t kWriteRegister = 6;
inline constexpr uint8_t kWriteCoils = 15;
inline constexpr uint8_t kWriteRegisters = 16;
// Exception codes.
inline constexpr uint8_t kIllegalFunction = 1;
inline constexpr uint8_t kIllegalDataAddress = 2;
inline constexpr uint8_t kIllegalDataValue = 3;
inline constexpr int kMaxItems = 125;
} // namespace mdb

// A request as it came off the wire: the MBAP header fields and the PDU (function code first).
struct MdbRequest {
    uint16_t TransactionId = 0;
    uint16_t ProtocolId = 0;
    uint16_t Length = 0;
    uint8_t UnitId = 0;
    QByteArray Pdu;
    QString Peer;

    uint8_t function() const { return Pdu.isEmpty() ? 0 : static_cast<uint8_t>(Pdu[0]); }
    // Start address and quantity fields (bytes 1..4 of the PDU), 0 when the PDU is shorter.
    uint16_t address() const;
    uint16_t quantity() const;
};

// The last served read or write and, for register reads, the values returned.
struct MdbLastRequest {
    bool Valid = false;
    MdbRequest Request;
    std::vector<uint16_t> Values;
};

// An accepted write, for the operator-action list.
struct MdbWriteEvent {
    QString Peer; // "address:port"
    uint8_t Function = 0;
    int FirstRegister = 0;
    int Count = 0;
    QString FirstTarget; // "[0]407" or "[0]407.03"
    // Every value written, in request order; a coil's as 0 or 1.
    std::vector<uint16_t> Values;
};

// The requests served since the counts were last reset ("0" beside each on the window).
struct MdbCounters {
    uint64_t reads = 0;  // StNormRead
    uint64_t writes = 0; // StNormWrite
    uint64_t errors = 0; // StComandBag: refused requests and frames the connection could not take

    bool operator==(const MdbCounters &) const = default;
};

class MdbCore {
public:
    // Called on the connection thread; whoever sets them hands the work to its own thread.
    struct Hooks {
        std::function<void(const MdbWriteEvent &)> write; // an accepted write
        std::function<void(const MdbRequest &, uint8_t code)> error; // a refused request and its exception code
    };

    MdbCore();

    // Set before serving: connection threads read them without a lock.
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    void setMap(std::shared_ptr<const MdbMap> map);
    std::shared_ptr<const MdbMap> map() const;
    // Register numbers outside RegMin..RegMax count as unmapped.
    void setRegisterWindow(int regMin, int regMax);
    int regMin() const { return regMin_.load(); }
    int regMax() const { return regMax_.load(); }

    // "Разрешение записи": off, every write is refused as an illegal address.
    void setWritesEnabled(bool on) { writesEnabled_.store(on); }
    bool writesEnabled() const { return writesEnabled_.load(); }

    // Map accessors (register or coil number r).
    uint16_t MapReadWord(int r) const;
    uint8_t MapReadBit(int r) const;
    bool MapWriteWord(int r, uint16_t value);
    bool MapWriteBit(int r, bool value);

    // The one entry point of the protocol: a request PDU in, the reply PDU out (an exception reply is the
    // function code with bit 7 set and the exception code).
    QByteArray handle(const MdbRequest &request);
    static bool isServedFunction(uint8_t function);

    // A frame the connection could not take (wrong protocol id, lying length): counted as a failed command.
    void countFrameError() { ++MdbErrorCount_; }

    // The counts as they stand; each moves on its own, so a snapshot taken while requests are served may be a
    // request apart between them.
    MdbCounters counters() const;
    void resetReadCount() { MdbReadCount_ = 0; }
    void resetWriteCount() { MdbWriteCount_ = 0; }
    void resetErrorCount() { MdbErrorCount_ = 0; }

    MdbLastRequest lastRead() const;
    MdbLastRequest lastWrite() const;

private:
    const MdbMap &currentMap() const { return *current_.load(std::memory_order_acquire); }
    // The last request as plain bytes: recording it allocates nothing and touches no other thread's data.
    struct LastSlot {
        bool valid = false;
        uint16_t tid = 0, pid = 0, len = 0;
        uint8_t unit = 0;
        int pduLen = 0;
        uint8_t pdu[256] = {};
        int count = 0;
        uint16_t values[mdb::kMaxItems] = {};
    };
    void recordLast(LastSlot &slot, const MdbRequest &req, const uint16_t *values, int count);
    MdbLastRequest lastOf(const LastSlot &slot) const;
    const TMdbMapRec *entry(const MdbMap &m, int r) const;
    void readItems(const MdbMap &m, int a, int n, const TMdbMapRec **items, uint16_t *words) const;
    QByteArray readBits(const MdbRequest &req, const MdbMap &m);
    QByteArray readWords(const MdbRequest &req, const MdbMap &m);
    QByteArray write(const MdbRequest &req, const MdbMap &m);
    QByteArray refuse(const MdbRequest &req, uint8_t code);

    // Connection threads read the map through one atomic pointer, without a lock. A replaced map is kept until
    // the core goes (maps are replaced only when an operator opens another map file).
    mutable std::mutex mapMutex_;
    std::vector<std::shared_ptr<const MdbMap>> maps_;
    alignas(64) std::atomic<const MdbMap *> current_{nullptr};
    std::atomic<int> regMin_{0};
    std::atomic<int> regMax_{kMdbMapSize - 1};

    Hooks hooks_;
    std::atomic<bool> writesEnabled_{false};
    // Each on a cache line of its own: every connection thread bumps them, and the map pointer beside them is
    // read on every request.
    alignas(64) std::atomic<uint64_t> MdbReadCount_{0};
    alignas(64) std::atomic<uint64_t> MdbWriteCount_{0};
    alignas(64) std::atomic<uint64_t> MdbErrorCount_{0};

    mutable std::mutex lastMutex_;
    LastSlot lastRead_;
    LastSlot lastWrite_;
};

} // namespace scada
