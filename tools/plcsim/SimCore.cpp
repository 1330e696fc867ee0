#include "SimCore.h"

#include <algorithm>

namespace plcsim {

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

uint8_t lrc(const QByteArray &bytes)
{
    uint8_t sum = 0;
    for (const char ch : bytes)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(ch));
    return static_cast<uint8_t>(-sum);
}

std::optional<QByteArray> rtuPayload(const QByteArray &frame)
{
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
    const QStringList parts = faultText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        *error = QStringLiteral("empty fault");
        return std::nullopt;
    }
    static const QHash<QString, FaultKind> kinds = {
        {QStringLiteral("drop"), FaultKind::Drop},         {QStringLiteral("delay"), FaultKind::Delay},
        {QStringLiteral("badsum"), FaultKind::BadSum},     {QStringLiteral("truncate"), FaultKind::Truncate},
        {QStringLiteral("garbage"), FaultKind::Garbage},   {QStringLiteral("otherport"), FaultKind::OtherPort},
    };
    const auto it = kinds.find(parts[0].toLower());
    if (it == kinds.end()) {
        *error = QStringLiteral("unknown fault ") + parts[0];
        return std::nullopt;
    }
    Fault f;
    f.kind = *it;
    f.arg = f.kind == FaultKind::Delay ? 200 : 0;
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
    if (f.argMax <= f.arg)
        return f.arg;
    return f.arg + static_cast<int>(rng_.bounded(static_cast<quint32>(f.argMax - f.arg + 1)));
}

SimCore::SimCore(quint32 seed) : rng_(seed) {}

bool SimCore::answers(int slave) const
{
    if (slave < 1 || slave > 247)
        return false;
    return slaves.isEmpty() || slaves.contains(slave);
}

std::vector<uint16_t> &SimCore::image(int slave)
{
    auto it = images_.find(slave);
    if (it == images_.end())
        it = images_.insert(slave, std::vector<uint16_t>(kWords, 0));
    return *it;
}

uint16_t SimCore::word(int slave, int w) const
{
    const auto it = images_.constFind(slave);
    if (it == images_.constEnd() || w < 0 || w >= kWords)
        return 0;
    return (*it)[static_cast<size_t>(w)];
}

void SimCore::setWord(int slave, int w, uint16_t v)
{
    if (w >= 0 && w < kWords)
        image(slave)[static_cast<size_t>(w)] = v;
}

QByteArray SimCore::exception(int slave, int fn, int code) const
{
    QByteArray r;
    r += static_cast<char>(slave);
    r += static_cast<char>(fn | 0x80);
    r += static_cast<char>(code);
    return r;
}

std::optional<Fault> SimCore::takeFault()
{
    if (faults_.isEmpty())
        return std::nullopt;
    Fault f = faults_.front();
    if (faults_.front().count > 0 && --faults_.front().count == 0)
        faults_.pop_front();
    return f;
}

QByteArray SimCore::handle(const QByteArray &p)
{
    if (p.size() < 2)
        return {};
    const int slave = static_cast<uint8_t>(p[0]);
    const int fn = static_cast<uint8_t>(p[1]);
    if (!answers(slave))
        return {};
    ++requests;
    auto u16 = [&](int i) { return (static_cast<uint8_t>(p[i]) << 8) | static_cast<uint8_t>(p[i + 1]); };
    std::vector<uint16_t> &img = image(slave);
    QByteArray r;
    r += static_cast<char>(slave);
    r += static_cast<char>(fn);
    switch (fn) {
    case 0x03: {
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

bool SimCore::loadPlant(const QString &text, QString *error)
{
    QList<PlantItem> items;
    int n = 0;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        ++n;
        const QString line = raw.section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        PlantItem it;
        QList<int> v;
        for (int i = 1; i < f.size(); ++i) {
            bool ok;
            v.append(f[i].toInt(&ok, 0));
            if (!ok) {
                *error = QStringLiteral("line %1: bad number %2").arg(n).arg(f[i]);
                return false;
            }
        }
        const QString kind = f[0].toLower();
        if (kind == QLatin1String("drift") && v.size() == 5) {
            it.kind = PlantItem::Drift;
            it.slave = v[0], it.word = v[1], it.a = v[2], it.b = v[3], it.c = v[4];
        } else if ((kind == QLatin1String("pump") || kind == QLatin1String("alarm")) && v.size() == 5) {
            it.kind = kind == QLatin1String("pump") ? PlantItem::Pump : PlantItem::Alarm;
            it.slave = v[0], it.word = v[1], it.bit = v[2], it.a = v[3], it.b = v[4];
        } else if (kind == QLatin1String("steps") && v.size() >= 4) {
            it.kind = PlantItem::Steps;
            it.slave = v[0], it.word = v[1], it.a = v[2];
            it.values = v.mid(3);
        } else {
            *error = QStringLiteral("line %1: expected drift SLAVE WORD MIN MAX STEP, pump SLAVE WORD BIT ON OFF, "
                                    "alarm SLAVE WORD BIT PERIOD ACTIVE or steps SLAVE WORD HOLD VALUE...")
                         .arg(n);
            return false;
        }
        if (it.slave < 1 || it.slave > 247 || it.word < 0 || it.word >= kWords || it.bit < 0 || it.bit > 15 ||
            (it.kind == PlantItem::Drift && it.a > it.b) || (it.kind != PlantItem::Drift && (it.a < 1 || it.b < 0)) ||
            std::any_of(it.values.begin(), it.values.end(), [](int x) { return x < -32768 || x > 65535; })) {
            *error = QStringLiteral("line %1: value out of range").arg(n);
            return false;
        }
        items.append(it);
    }
    plant_ = items;
    for (const PlantItem &it : plant_) {
        if (it.kind == PlantItem::Drift)
            setWord(it.slave, it.word, static_cast<uint16_t>((it.a + it.b) / 2));
        else if (it.kind == PlantItem::Steps)
            setWord(it.slave, it.word, static_cast<uint16_t>(it.values.first()));
    }
    return true;
}

void SimCore::defaultPlant()
{
    QString error;
    loadPlant(QStringLiteral("drift 1 0 150 250 3\n"
                             "drift 1 1 400 600 5\n"
                             "drift 2 0 100 300 4\n"
                             "pump 1 10 0 20 10\n"
                             "pump 1 10 1 15 15\n"
                             "alarm 1 11 0 30 5\n"),
              &error);
}

void SimCore::tickPlant()
{
    if (!plantOn)
        return;
    for (PlantItem &it : plant_) {
        std::vector<uint16_t> &img = image(it.slave);
        uint16_t &w = img[static_cast<size_t>(it.word)];
        if (it.kind == PlantItem::Drift) {
            const int step = static_cast<int>(rng_.bounded(2 * it.c + 1)) - it.c;
            w = static_cast<uint16_t>(std::clamp(static_cast<int>(w) + step, it.a, it.b));
            continue;
        }
        if (it.kind == PlantItem::Steps) {
            w = static_cast<uint16_t>(it.values[(it.phase / it.a) % int(it.values.size())]);
            it.phase = (it.phase + 1) % (it.a * int(it.values.size()));
            continue;
        }
        bool on;
        if (it.kind == PlantItem::Pump) {
            const int cycle = it.a + it.b;
            on = (it.phase % std::max(1, cycle)) < it.a;
        } else {
            on = (it.phase % it.a) < it.b;
        }
        ++it.phase;
        w = on ? static_cast<uint16_t>(w | (1u << it.bit)) : static_cast<uint16_t>(w & ~(1u << it.bit));
    }
}

} // namespace plcsim
