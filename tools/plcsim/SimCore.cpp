/*
 * Provides the Modbus slave behind the simulator: RTU and ASCII framing with their checks, a
 * request handler over per-slave word images, fault parsing, and a scripted plant that changes
 * words on each tick. Images are created on first use and shared, so client writes, plant items
 * and the event area all see the same words. loadPlant parses the whole text before it replaces
 * plant_, seeds the initial values and then calls startEvents to clear the event area. Each
 * tickPlant runs every item under its condition and then lets watchEvents record what changed
 * since the last tick.
 */
#include "SimCore.h"

#include <algorithm>
#include <numeric>

namespace plcsim {

// The Modbus RTU CRC-16, starting from 0xFFFF and taking bits low first; rtuFrame appends it low
// byte first.
uint16_t crc16(const QByteArray &bytes)
{
    uint16_t crc = 0xFFFF;
    for (const char ch : bytes) {
        crc ^= static_cast<uint8_t>(ch);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

// The two's complement of the byte sum modulo 256, so the payload plus its LRC sums to zero.
// Example: bytes 01 03 sum to 4, giving an LRC of 0xFC.
uint8_t lrc(const QByteArray &bytes)
{
    uint8_t sum = 0;
    for (const char ch : bytes)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(ch));
    return static_cast<uint8_t>(-sum);
}

std::optional<QByteArray> rtuPayload(const QByteArray &frame)
{
    // A frame needs at least four bytes: slave, function and the two CRC bytes. The payload comes
    // back only when the trailing CRC, low byte first, matches.
    if (frame.size() < 4)
        return std::nullopt;
    const QByteArray payload = frame.left(frame.size() - 2);
    const uint16_t crc = crc16(payload);
    if (static_cast<uint8_t>(frame[frame.size() - 2]) != (crc & 0xFF) ||
        static_cast<uint8_t>(frame[frame.size() - 1]) != (crc >> 8))
        return std::nullopt;
    return payload;
}

QByteArray rtuFrame(const QByteArray &payload)
{
    const uint16_t crc = crc16(payload);
    QByteArray f = payload;
    f += static_cast<char>(crc & 0xFF);
    f += static_cast<char>(crc >> 8);
    return f;
}

std::optional<QByteArray> asciiPayload(const QByteArray &line)
{
    QByteArray t = line;
    while (!t.isEmpty() && (t.back() == '\n' || t.back() == '\r'))
        t.chop(1);
    // After trailing CR/LF are stripped, the line needs ':' and an even number of hex digits, at
    // least six: three bytes including the LRC. Lower-case hex is accepted here as well.
    if (t.size() < 7 || t[0] != ':' || (t.size() - 1) % 2 != 0)
        return std::nullopt;
    const QByteArray hex = t.mid(1);
    for (const char c : hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromHex(hex);
    const QByteArray payload = bytes.left(bytes.size() - 1);
    if (lrc(payload) != static_cast<uint8_t>(bytes.back()))
        return std::nullopt;
    return payload;
}

// The reverse of asciiPayload: the LRC is taken over the binary payload, then written as
// upper-case hex after ':' and followed by CR LF. Example: 01 03 00 00 00 01 becomes
// ":010300000001FB\r\n".
QByteArray asciiFrame(const QByteArray &payload)
{
    QByteArray withLrc = payload;
    withLrc += static_cast<char>(lrc(payload));
    return ":" + withLrc.toHex().toUpper() + "\r\n";
}

namespace {

// "MS" or, for a delay, "MIN-MAX" (0..60000 ms).
bool parseFaultArg(const QString &text, Fault &f)
{
    // A range is allowed only for delay. Both bounds must lie in 0..60000 with MIN ≤ MAX, and a
    // single value sets argMax equal to arg. Example: "100-300" gives arg 100 and argMax 300.
    const QStringList range = text.split(QLatin1Char('-'));
    if (range.size() > 2 || (range.size() == 2 && f.kind != FaultKind::Delay))
        return false;
    bool ok1, ok2 = true;
    f.arg = range[0].toInt(&ok1);
    f.argMax = range.size() == 2 ? range[1].toInt(&ok2) : f.arg;
    return ok1 && ok2 && f.arg >= 0 && f.argMax >= f.arg && f.argMax <= 60000;
}

} // namespace

std::optional<Fault> parseFault(const QString &faultText, QString *error)
{
    // The form is KIND [COUNT|*] [ARG]. The kind ignores case, "*" sets count -1, and without a
    // count Fault's own default stands. Words after the third are ignored.
    const QStringList parts = faultText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        *error = QStringLiteral("empty fault");
        return std::nullopt;
    }
    static const QHash<QString, FaultKind> kinds = {
        {QStringLiteral("drop"), FaultKind::Drop},         {QStringLiteral("delay"), FaultKind::Delay},
        {QStringLiteral("badsum"), FaultKind::BadSum},     {QStringLiteral("truncate"), FaultKind::Truncate},
        {QStringLiteral("garbage"), FaultKind::Garbage},   {QStringLiteral("otherport"), FaultKind::OtherPort},
        {QStringLiteral("copy"), FaultKind::Copy},         {QStringLiteral("stray"), FaultKind::Stray},
    };
    const auto it = kinds.find(parts[0].toLower());
    if (it == kinds.end()) {
        *error = QStringLiteral("unknown fault ") + parts[0];
        return std::nullopt;
    }
    Fault f;
    f.kind = *it;
    // Default arguments: 200 for delay, 30 for stray, 0 otherwise; a third word replaces them.
    f.arg = f.kind == FaultKind::Delay ? 200 : f.kind == FaultKind::Stray ? 30 : 0;
    if (parts.size() > 1) {
        if (parts[1] == QLatin1String("*")) {
            f.count = -1;
        } else {
            bool ok;
            f.count = parts[1].toInt(&ok);
            if (!ok || f.count < 1) {
                *error = QStringLiteral("bad count ") + parts[1];
                return std::nullopt;
            }
        }
    }
    if (parts.size() > 2 && !parseFaultArg(parts[2], f)) {
        *error = QStringLiteral("bad argument ") + parts[2];
        return std::nullopt;
    }
    return f;
}

int SimCore::delayOf(const Fault &f)
{
    // A fixed value without a range. Otherwise the value is drawn evenly from arg..argMax
    // inclusive using the seeded rng_, so runs with the same seed repeat. Example: 100-300 draws
    // bounded(201), giving 100..300.
    if (f.argMax <= f.arg)
        return f.arg;
    return f.arg + static_cast<int>(rng_.bounded(static_cast<quint32>(f.argMax - f.arg + 1)));
}

SimCore::SimCore(quint32 seed) : rng_(seed) {}

bool SimCore::answers(int slave) const
{
    // Only addresses 1..247 answer, so 0 never does; an empty slaves list lets every address in
    // that range answer.
    if (slave < 1 || slave > 247)
        return false;
    return slaves.isEmpty() || slaves.contains(slave);
}

std::vector<uint16_t> &SimCore::image(int slave)
{
    // A slave's image is created zeroed, kWords long, the first time it is touched.
    auto it = images_.find(slave);
    if (it == images_.end())
        it = images_.insert(slave, std::vector<uint16_t>(kWords, 0));
    return *it;
}

uint16_t SimCore::word(int slave, int w) const
{
    // Read-only: no image is created, so an untouched slave or an out-of-range word reads 0.
    const auto it = images_.constFind(slave);
    if (it == images_.constEnd() || w < 0 || w >= kWords)
        return 0;
    return (*it)[static_cast<size_t>(w)];
}

void SimCore::setWord(int slave, int w, uint16_t v)
{
    // Out-of-range words are ignored; an in-range write creates the image if needed.
    if (w >= 0 && w < kWords)
        image(slave)[static_cast<size_t>(w)] = v;
}

QByteArray SimCore::exception(int slave, int fn, int code) const
{
    QByteArray r;
    r += static_cast<char>(slave);
    // The function code with its high bit set, then the code that handle passes: 1 for an unknown
    // function, 2 for an address past the image, 3 for a bad length or count.
    r += static_cast<char>(fn | 0x80);
    r += static_cast<char>(code);
    return r;
}

std::optional<Fault> SimCore::take(QList<Fault> &faults)
{
    // Returns the first queued fault. A positive count is used up one call at a time, and the
    // fault leaves the queue at zero; a count of -1 is never used up. Example: a count of 2 is
    // returned twice, then removed.
    if (faults.isEmpty())
        return std::nullopt;
    Fault f = faults.front();
    if (faults.front().count > 0 && --faults.front().count == 0)
        faults.pop_front();
    return f;
}

QByteArray SimCore::handle(const QByteArray &p)
{
    // Takes an unframed payload (slave, function, data) and returns the reply payload, or an empty
    // one for no reply: too short, an address that does not answer, or a slave in silent. requests
    // counts silenced slaves as well.
    if (p.size() < 2)
        return {};
    const int slave = static_cast<uint8_t>(p[0]);
    const int fn = static_cast<uint8_t>(p[1]);
    if (!answers(slave))
        return {};
    ++requests;
    if (silent.contains(slave))
        return {};
    // Reads big-endian 16-bit fields at byte i.
    auto u16 = [&](int i) { return (static_cast<uint8_t>(p[i]) << 8) | static_cast<uint8_t>(p[i + 1]); };
    std::vector<uint16_t> &img = image(slave);
    QByteArray r;
    r += static_cast<char>(slave);
    r += static_cast<char>(fn);
    switch (fn) {
    case 0x03: {
        // Read registers: exactly an address and a count; 1..125 words, and the range must end
        // within kWords. Example: address 10, count 2 replies with byte count 4, then each word
        // high byte first.
        if (p.size() != 6)
            return exception(slave, fn, 3);
        const int addr = u16(2), count = u16(4);
        if (count < 1 || count > 125)
            return exception(slave, fn, 3);
        if (addr + count > kWords)
            return exception(slave, fn, 2);
        r += static_cast<char>(count * 2);
        for (int i = 0; i < count; ++i) {
            const uint16_t v = img[static_cast<size_t>(addr + i)];
            r += static_cast<char>(v >> 8);
            r += static_cast<char>(v & 0xFF);
        }
        break;
    }
    case 0x06: {
        // Write one register; the reply echoes the request.
        if (p.size() != 6)
            return exception(slave, fn, 3);
        const int addr = u16(2);
        if (addr >= kWords)
            return exception(slave, fn, 2);
        img[static_cast<size_t>(addr)] = static_cast<uint16_t>(u16(4));
        r = p;
        break;
    }
    case 0x10: {
        // Write several registers: the byte count must be twice the word count and match the
        // payload length, for 1..123 words. The reply holds the address and the count.
        if (p.size() < 7)
            return exception(slave, fn, 3);
        const int addr = u16(2), count = u16(4), bytes = static_cast<uint8_t>(p[6]);
        if (count < 1 || count > 123 || bytes != count * 2 || p.size() != 7 + bytes)
            return exception(slave, fn, 3);
        if (addr + count > kWords)
            return exception(slave, fn, 2);
        for (int i = 0; i < count; ++i)
            img[static_cast<size_t>(addr + i)] = static_cast<uint16_t>(u16(7 + 2 * i));
        r += p.mid(2, 4);
        break;
    }
    case 0x41: {
        // Set or clear one bit of one word: word (2 bytes), bit (1), 01 or 00 (1); the reply echoes the request.
        if (p.size() != 6)
            return exception(slave, fn, 3);
        const int addr = u16(2), bit = static_cast<uint8_t>(p[4]), on = static_cast<uint8_t>(p[5]);
        if (bit > 15 || on > 1)
            return exception(slave, fn, 3);
        if (addr >= kWords)
            return exception(slave, fn, 2);
        uint16_t &w = img[static_cast<size_t>(addr)];
        w = on ? static_cast<uint16_t>(w | (1u << bit)) : static_cast<uint16_t>(w & ~(1u << bit));
        r = p;
        break;
    }
    default:
        return exception(slave, fn, 1);
    }
    return r;
}

namespace {

// Runtime advances its minutes word once every 60 plant ticks.
constexpr int kStepsPerMinute = 60;

bool number(const QString &text, int *out)
{
    // Base 0 uses C conventions: "0x" for hex and a leading 0 for octal, so "010" reads as 8.
    bool ok;
    *out = text.toInt(&ok, 0);
    return ok;
}

// "W.B", "!W.B", "W=V,V...", "W<V" or "W>V".
bool parseTerm(const QString &text, PlantTerm *t)
{
    QString s = text;
    t->negate = s.startsWith(QLatin1Char('!'));
    if (t->negate)
        s.remove(0, 1);
    // '<' and '>' are tried before '=', and neither comparisons nor value lists can be negated;
    // only the W.B form takes '!'. Example: "!5.3" gives word 5, bit 3, negated.
    for (const char op : {'<', '>'}) {
        if (!s.contains(QLatin1Char(op)))
            continue;
        int v;
        t->compare = op;
        if (t->negate || !number(s.section(QLatin1Char(op), 0, 0), &t->word) ||
            !number(s.section(QLatin1Char(op), 1), &v))
            return false;
        t->values = {v};
        return true;
    }
    if (s.contains(QLatin1Char('='))) {
        if (t->negate || !number(s.section(QLatin1Char('='), 0, 0), &t->word))
            return false;
        for (const QString &v : s.section(QLatin1Char('='), 1).split(QLatin1Char(','))) {
            int x;
            if (!number(v, &x))
                return false;
            t->values.append(x);
        }
        return !t->values.isEmpty();
    }
    const QStringList wb = s.split(QLatin1Char('.'));
    return wb.size() == 2 && number(wb[0], &t->word) && number(wb[1], &t->bit) && t->bit >= 0 && t->bit <= 15;
}

bool parseCondition(const QStringList &tokens, QList<PlantTerm> *when)
{
    // The tokens after "if" are joined without spaces, so "5.3 & 7>100" and "5.3&7>100" read
    // alike. Terms are split on '&', all must hold, and each word must lie within the image.
    for (const QString &term : tokens.join(QString()).split(QLatin1Char('&'))) {
        PlantTerm t;
        if (!parseTerm(term, &t) || t.word < 0 || t.word >= kWords)
            return false;
        when->append(t);
    }
    return true;
}

// A value of a steps line: "V" (held for the line's HOLD) or "V:H".
bool parseStep(const QString &text, int hold, PlantItem *it)
{
    // Example with HOLD 5: "100" is 100 held for 5 ticks, and "200:3" is 200 held for 3. The range
    // -32768..65535 admits both signed and unsigned words, and a hold must be at least 1.
    int v, h = hold;
    if (!number(text.section(QLatin1Char(':'), 0, 0), &v) ||
        (text.contains(QLatin1Char(':')) && !number(text.section(QLatin1Char(':'), 1), &h)) || h < 1 ||
        v < -32768 || v > 65535)
        return false;
    it->values.append(v);
    it->holds.append(h);
    return true;
}

const char kUsage[] = "expected drift SLAVE WORD MIN MAX STEP, pump SLAVE WORD BIT ON OFF, alarm SLAVE WORD BIT "
                      "PERIOD ACTIVE [FROM], steps SLAVE WORD HOLD VALUE[:HOLD]..., bit SLAVE WORD BIT, count SLAVE WORD "
                      "EVERY, count32 SLAVE WORD EVERY, runtime SLAVE HOURS MINUTES, sum SLAVE WORD DIVISOR WORD[*WORD]... or set "
                      "SLAVE WORD[.BIT] VALUE, each but set optionally "
                      "followed by \"if\" and a condition";

// One line without its condition; false when it does not fit its kind.
bool parseItem(const QString &kind, const QStringList &f, PlantItem *it)
{
    QList<int> v;
    const bool isSteps = kind == QLatin1String("steps"), isSet = kind == QLatin1String("set"),
               isSum = kind == QLatin1String("sum");
    // Collects numbers from f[1] on. For steps and sum only the first three (SLAVE WORD HOLD or
    // DIVISOR) are taken here, and the rest is read below. For set, a W.B field adds two numbers,
    // so v has four.
    for (int i = 1; i < f.size(); ++i) {
        int x;
        if ((isSteps || isSum) && i > 3)
            break;
        if (isSet && i == 2 && f[i].contains(QLatin1Char('.'))) {
            PlantTerm t;
            if (!parseTerm(f[i], &t) || t.negate || t.bit < 0)
                return false;
            v << t.word << t.bit;
            continue;
        }
        if (!number(f[i], &x))
            return false;
        v.append(x);
    }
    // A missing slave or word leaves 0 or -1, which loadPlant's range check then rejects.
    it->slave = v.value(0, 0);
    it->word = v.value(1, -1);
    if (kind == QLatin1String("drift") && v.size() == 5) {
        it->kind = PlantItem::Drift;
        // a is MIN, b is MAX and c is STEP.
        it->a = v[2], it->b = v[3], it->c = v[4];
        return it->a <= it->b && it->c >= 0;
    }
    if (kind == QLatin1String("pump") && v.size() == 5) {
        it->kind = PlantItem::Pump;
        // a counts ON ticks (at least 1) and b OFF ticks.
        it->bit = v[2], it->a = v[3], it->b = v[4];
        return it->a >= 1 && it->b >= 0;
    }
    if (kind == QLatin1String("alarm") && (v.size() == 5 || v.size() == 6)) {
        it->kind = PlantItem::Alarm;
        // a is PERIOD, b is ACTIVE and c is FROM, an offset that must lie inside the period.
        it->bit = v[2], it->a = v[3], it->b = v[4], it->c = v.value(5, 0);
        return it->a >= 1 && it->b >= 0 && it->c >= 0 && it->c < it->a;
    }
    if (isSteps && v.size() == 3 && f.size() > 4) {
        it->kind = PlantItem::Steps;
        for (int i = 4; i < f.size(); ++i)
            if (!parseStep(f[i], v[2], it))
                return false;
        return true;
    }
    if (isSum && v.size() == 3 && f.size() > 4) {
        it->kind = PlantItem::Sum;
        it->c = v[2];
        for (int i = 4; i < f.size(); ++i) {
            QList<int> product;
            for (const QString &w : f[i].split(QLatin1Char('*'))) {
                int x;
                if (!number(w, &x) || x < 0 || x >= kWords)
                    return false;
                product.append(x);
            }
            it->terms.append(product);
        }
        return it->c >= 1;
    }
    if (kind == QLatin1String("bit") && v.size() == 3) {
        it->kind = PlantItem::Bit;
        it->bit = v[2];
        return true;
    }
    if ((kind == QLatin1String("count") || kind == QLatin1String("count32")) && v.size() == 3) {
        it->kind = kind == QLatin1String("count") ? PlantItem::Count : PlantItem::Count32;
        it->a = v[2];
        // count32 also uses word+1 for its low word, so word must leave room for it.
        return it->a >= 1 && (it->kind == PlantItem::Count || it->word < kWords - 1);
    }
    if (kind == QLatin1String("runtime") && v.size() == 3) {
        it->kind = PlantItem::Runtime;
        // word counts hours and c names the minutes word.
        it->c = v[2];
        return it->c >= 0 && it->c < kWords;
    }
    if (isSet && (v.size() == 3 || v.size() == 4)) {
        it->kind = PlantItem::Set;
        // bit -1 means the whole word; with a bit, the value must be 0 or 1.
        it->bit = v.size() == 4 ? v[2] : -1;
        it->c = v.back();
        return it->c >= -32768 && it->c <= 65535 && (it->bit < 0 || it->c == 0 || it->c == 1);
    }
    return false;
}

} // namespace

bool SimCore::loadPlant(const QString &text, QString *error)
{
    QList<PlantItem> items;
    int n = 0;
    events_ = {};
    watches_.clear();
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        ++n;
        // '#' starts a comment. Blank lines are skipped but still counted, so error line numbers
        // match the text.
        const QString line = raw.section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString kind = f[0].toLower();
        if (kind == QLatin1String("events") || kind == QLatin1String("event")) {
            if (!parseEventLine(kind, f)) {
                *error = QStringLiteral("line %1: expected events SLAVE START SLOTS (the area within the words) or "
                                        "event SLAVE WORD[.BIT] with WORD 0..511 on the area's slave")
                             .arg(n);
                return false;
            }
            continue;
        }
        PlantItem it;
        const qsizetype cond = f.indexOf(QStringLiteral("if"));
        if (cond >= 0) {
            // A set line takes no condition.
            if (kind == QLatin1String("set") || !parseCondition(f.mid(cond + 1), &it.when)) {
                *error = QStringLiteral("line %1: bad condition").arg(n);
                return false;
            }
            f = f.mid(0, cond);
        }
        if (kind == QLatin1String("bit") && it.when.isEmpty()) {
            *error = QStringLiteral("line %1: a bit line needs a condition").arg(n);
            return false;
        }
        if (!parseItem(kind, f, &it)) {
            *error = QStringLiteral("line %1: %2").arg(n).arg(QLatin1String(kUsage));
            return false;
        }
        // Only set may have bit -1, meaning the whole word.
        const int lowestBit = it.kind == PlantItem::Set ? -1 : 0;
        if (it.slave < 1 || it.slave > 247 || it.word < 0 || it.word >= kWords || it.bit < lowestBit || it.bit > 15) {
            *error = QStringLiteral("line %1: value out of range").arg(n);
            return false;
        }
        items.append(it);
    }
    // Checked after all lines, so the events line may come before or after its event lines; with
    // several events lines, the last one wins.
    for (const EventWatch &w : watches_) {
        if (w.slave != events_.slave) {
            *error = QStringLiteral("event lines need an events line for their slave");
            return false;
        }
    }
    plant_ = items;
    for (const PlantItem &it : plant_) {
        // Initial values: drift starts mid-range (150..250 gives 200) and steps at its first
        // value. set writes its value or bit here only, because tickItem leaves it alone.
        if (it.kind == PlantItem::Drift)
            setWord(it.slave, it.word, static_cast<uint16_t>((it.a + it.b) / 2));
        else if (it.kind == PlantItem::Steps)
            setWord(it.slave, it.word, static_cast<uint16_t>(it.values.first()));
        else if (it.kind == PlantItem::Set && it.bit < 0)
            setWord(it.slave, it.word, static_cast<uint16_t>(it.c));
        else if (it.kind == PlantItem::Set) {
            const uint16_t w = word(it.slave, it.word);
            setWord(it.slave, it.word, it.c ? uint16_t(w | (1u << it.bit)) : uint16_t(w & ~(1u << it.bit)));
        }
    }
    startEvents();
    return true;
}

// ---- The event area ----

namespace {

uint16_t bcdPair(int high, int low)
{
    // Packs two numbers as BCD bytes, high then low, keeping only the last two decimal digits of
    // each. Example: (12, 5) gives 0x1205.
    const auto bcd = [](int v) { return ((v / 10 % 10) << 4) | (v % 10); };
    return static_cast<uint16_t>((bcd(high) << 8) | bcd(low));
}

} // namespace

bool SimCore::parseEventLine(const QString &kind, const QStringList &f)
{
    QList<int> v;
    // bit stays -1 unless an event line names W.B, which makes it a whole-word watch otherwise.
    int bit = -1;
    for (int i = 1; i < f.size(); ++i) {
        QString t = f[i];
        bool ok = true;
        if (kind == QLatin1String("event") && i == 2 && t.contains(QLatin1Char('.'))) {
            bit = t.section(QLatin1Char('.'), 1).toInt(&ok);
            if (!ok || bit < 0 || bit > 15)
                return false;
            t = t.section(QLatin1Char('.'), 0, 0);
        }
        v.append(t.toInt(&ok));
        if (!ok)
            return false;
    }
    if (v.isEmpty() || v[0] < 1 || v[0] > 247)
        return false;
    if (kind == QLatin1String("events")) {
        // The area is a 10-word header plus 5 words per slot, and it must fit in the image.
        // Example: START 100 with SLOTS 20 takes words 100..209.
        if (v.size() != 3 || v[1] < 0 || v[2] < 1 || v[1] + 10 + 5 * v[2] > kWords)
            return false;
        events_ = {v[0], v[1], v[2], 0};
        return true;
    }
    if (v.size() != 2 || v[1] < 0 || v[1] > 511) // the channel code holds 9 bits of word
        return false;
    watches_.append({v[0], v[1], bit, 0});
    return true;
}

void SimCore::startEvents()
{
    if (events_.slave == 0)
        return;
    std::vector<uint16_t> &img = image(events_.slave);
    // The whole area is cleared, and each watch takes its word's current value as its baseline, so
    // the values loadPlant seeded record no events.
    std::fill_n(img.begin() + events_.start, 10 + 5 * events_.capacity, uint16_t(0));
    img[static_cast<size_t>(events_.start + 8)] = 0xAAAA;
    for (EventWatch &w : watches_)
        w.last = word(w.slave, w.word);
}

void SimCore::recordEvent(uint16_t code, int16_t value)
{
    if (events_.slave == 0)
        return;
    std::vector<uint16_t> &img = image(events_.slave);
    const QDateTime t = now();
    // Slots form a ring: an event goes to slot total % capacity, so once capacity is reached the
    // oldest slot is overwritten. Each slot holds three BCD time words from now(), then the code
    // and the value. Header word 0 holds the total (mod 65536), and word 3 the number of filled
    // slots, at most capacity. Example with capacity 4: the fifth event goes to slot 0, and word 3
    // stays 4.
    const size_t at = static_cast<size_t>(events_.start + 10 + 5 * int(events_.total % quint32(events_.capacity)));
    img[at] = bcdPair(t.date().year() - 2000, t.date().month());
    img[at + 1] = bcdPair(t.date().day(), t.time().hour());
    img[at + 2] = bcdPair(t.time().minute(), t.time().second());
    img[at + 3] = code;
    img[at + 4] = static_cast<uint16_t>(value);
    ++events_.total;
    const size_t s = static_cast<size_t>(events_.start);
    img[s] = static_cast<uint16_t>(events_.total);
    img[s + 3] = static_cast<uint16_t>(std::min<quint32>(events_.total, quint32(events_.capacity)));
}

void SimCore::watchEvents()
{
    for (EventWatch &w : watches_) {
        const uint16_t now16 = word(w.slave, w.word);
        const uint16_t was = w.last;
        w.last = now16;
        // A whole-word watch records code word<<4 with the new value. A bit watch records only
        // edges: 0x4000 when set and 0x8000 when cleared, combined with word<<4 and the bit.
        // Example: word 12, bit 3 turning on gives 0x40C3. A change undone within one tick is not
        // seen.
        if (w.bit < 0) {
            if (now16 != was)
                recordEvent(static_cast<uint16_t>(w.word << 4), static_cast<int16_t>(now16));
            continue;
        }
        const bool on = (now16 >> w.bit) & 1;
        if (on != bool((was >> w.bit) & 1))
            recordEvent(static_cast<uint16_t>((on ? 0x4000 : 0x8000) | (w.word << 4) | w.bit), 0);
    }
}

void SimCore::defaultPlant()
{
    QString error;
    // A fixed example plant; loading it ignores any error.
    loadPlant(QStringLiteral("drift 1 0 150 250 3\n"
                             "drift 1 1 400 600 5\n"
                             "drift 2 0 100 300 4\n"
                             "pump 1 10 0 20 10\n"
                             "pump 1 10 1 15 15\n"
                             "alarm 1 11 0 30 5\n"),
              &error);
}

bool SimCore::conditionHolds(const PlantItem &it) const
{
    // Condition words come from the item's own slave. '<' and '>' read the word as signed, and '='
    // matches either reading, so both 65535 and -1 match 0xFFFF. A term fails when its truth
    // equals negate. An empty condition always holds.
    for (const PlantTerm &t : it.when) {
        const uint16_t w = word(it.slave, t.word);
        bool on;
        if (t.bit >= 0)
            on = ((w >> t.bit) & 1) != 0;
        else if (t.compare == '<')
            on = int(int16_t(w)) < t.values[0];
        else if (t.compare == '>')
            on = int(int16_t(w)) > t.values[0];
        else
            on = t.values.contains(int(w)) || t.values.contains(int(int16_t(w)));
        if (on == t.negate)
            return false;
    }
    return true;
}

void SimCore::tickPlant()
{
    if (!plantOn)
        return;
    // Items run in file order, and each sees any words that earlier items changed in the same
    // tick.
    for (PlantItem &it : plant_)
        tickItem(it, conditionHolds(it));
    // Changes made by the step or written by a client since the last one.
    watchEvents();
}

void SimCore::tickItem(PlantItem &it, bool on)
{
    std::vector<uint16_t> &img = image(it.slave);
    uint16_t &w = img[static_cast<size_t>(it.word)];
    const auto setBit = [&](bool b) {
        w = b ? static_cast<uint16_t>(w | (1u << it.bit)) : static_cast<uint16_t>(w & ~(1u << it.bit));
    };
    // Resetting phase whenever the condition is off makes every timed kind start from its
    // beginning when the condition returns.
    if (!on)
        it.phase = 0;
    switch (it.kind) {
    case PlantItem::Set:
        return;
    case PlantItem::Bit:
        setBit(on);
        return;
    case PlantItem::Sum: {
        // From the words as this step has left them so far; off, the value rests at zero.
        int64_t sum = 0;
        for (const QList<int> &product : it.terms) {
            int64_t p = 1;
            for (int word : product)
                p *= int16_t(img[static_cast<size_t>(word)]);
            sum += p;
        }
        // Rounds half away from zero, with the words read as signed: a sum of 7 with divisor 2
        // gives (7+1)/2 = 4, and -7 gives (-7-1)/2 = -4.
        const int64_t half = (sum < 0 ? -it.c : it.c) / 2;
        w = on ? static_cast<uint16_t>(std::clamp<int64_t>((sum + half) / it.c, -32768, 65535)) : 0;
        return;
    }
    case PlantItem::Drift: {
        // Off, a moving value (a speed, a flow) rests at zero.
        const int step = static_cast<int>(rng_.bounded(2 * it.c + 1)) - it.c;
        const int current = it.a < 0 ? int(int16_t(w)) : int(w); // a range below zero is a signed word
        w = on ? static_cast<uint16_t>(std::clamp(current + step, it.a, it.b)) : 0;
        return;
    }
    case PlantItem::Steps: {
        // Off, the word rests at the first value and starts over from it.
        int k = 0;
        // phase counts ticks through the whole cycle, and the loop walks the holds to find the
        // current value. Example: values 100,200 with holds 2,3 give 100 at phases 0-1 and 200 at
        // phases 2-4, and phase wraps at 5.
        for (int t = it.phase; k < int(it.values.size()) && t >= it.holds[k]; ++k)
            t -= it.holds[k];
        w = static_cast<uint16_t>(it.values[on ? k % int(it.values.size()) : 0]);
        if (on) {
            const int total = std::accumulate(it.holds.begin(), it.holds.end(), 0);
            it.phase = (it.phase + 1) % total;
        }
        return;
    }
    case PlantItem::Count:
        // A counter never falls; it stops at the top of a word.
        if (on && ++it.phase >= it.a) {
            it.phase = 0;
            if (w < 0xFFFF)
                ++w;
        }
        return;
    case PlantItem::Count32: {
        // A double-word counter, high word first.
        uint16_t &low = img[static_cast<size_t>(it.word + 1)];
        // The low word carries into the high word, and both stop at 0xFFFF 0xFFFF.
        if (on && ++it.phase >= it.a) {
            it.phase = 0;
            if (low < 0xFFFF)
                ++low;
            else if (w < 0xFFFF)
                low = 0, ++w;
        }
        return;
    }
    case PlantItem::Runtime: {
        uint16_t &minutes = img[static_cast<size_t>(it.c)];
        // Off, both hours and minutes return to zero. The minutes word wraps at 60 into one more
        // hour.
        if (!on) {
            w = 0, minutes = 0;
        } else if (++it.phase >= kStepsPerMinute) {
            it.phase = 0;
            if (++minutes >= 60)
                minutes = 0, ++w;
        }
        return;
    }
    case PlantItem::Pump:
    case PlantItem::Alarm: {
        // The bit is computed before phase advances. Pump is on for a ticks, then off for b: 20/10
        // is on at phases 0..19 and off at 20..29. Alarm is active for b ticks of every period a,
        // starting at FROM c: period 30, active 5, from 10 is active at phases 10..14, 40..44 and
        // so on.
        const bool bit = it.kind == PlantItem::Pump ? (it.phase % std::max(1, it.a + it.b)) < it.a
                                                    : ((it.phase + it.a - it.c) % it.a) < it.b;
        if (on)
            ++it.phase;
        setBit(on && bit);
        return;
    }
    }
}

} // namespace plcsim
