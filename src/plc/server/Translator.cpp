/*
 * Interprets one request line. Lines holding NUL are refused first. Whole-line commands are
 * answered to anyone. Otherwise the client word is checked against the client list, and the
 * upper-cased command goes to DUMPRD, LISTCOM or the archive queries. A TranslatorRequest carries
 * the read position and numbers the logged parameters for each handler. Work on GUI-thread state
 * (queuing a LISTCOM line, the operator-action journal, the message pane) goes through the
 * caller's GuiCall when one is set and runs inline otherwise.
 */
#include "plc/server/Translator.h"

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "plc/engine/ProtocolEngine.h"
#include "plc/server/ClientList.h"
#include "plc/server/GuiCall.h"
#include "plc/server/ServerLog.h"
#include "plc/server/TranslatorRequest.h"
#include "platform/Codec1251.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"
#include "tags/TextTools.h"

#include <QLocale>
#include <limits>

namespace scada {

// Digits accumulate in a long long, and the loop gives up once the magnitude exceeds INT_MAX + 1
// (the magnitude of INT_MIN), so long inputs cannot overflow. The sign is applied afterwards.
// Example: "-2147483648" reaches 2147483648, is allowed and negates to INT_MIN, while "2147483648"
// passes the loop and is turned away by the final check.
int strToIntDef(const QByteArray &s, int def)
{
    if (s.isEmpty())
        return def;
    qsizetype i = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
    }
    // A sign alone, "+" or "-", is not a number.
    if (i == s.size())
        return def;
    long long v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return def;
        v = v * 10 + (c - '0');
        if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return def;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(v);
}

namespace {

constexpr char kNoCommand[] = "NOCOMAND";
constexpr char kReservedShownAs[] = "SYS";


// The first character of a locale format that is not part of a field: the separator the system puts between
// fields.
QChar separatorOf(const QString &format, QChar fallback)
{
    // Text in single quotes is literal in a Qt format, so nothing inside quotes is taken as the
    // separator. For example, "HH:mm:ss" yields ':'.
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && !c.isLetter())
            return c;
    }
    return fallback;
}

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QByteArray timeReply(const QDateTime &now)
{
    // The reply always has 24-hour two-digit fields joined by the locale's separator, whatever
    // hour format the locale uses. For example, 9:05:07 with '.' gives "09.05.07".
    const QChar sep = separatorOf(QLocale().timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
    const QTime t = now.time();
    return toCp1251(twoDigits(t.hour()) + sep + twoDigits(t.minute()) + sep + twoDigits(t.second()));
}

QByteArray dateReply(const QDateTime &now)
{
    const QLocale loc;
    const QChar sep = separatorOf(loc.dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
    const QDate d = now.date();
    QString month = loc.monthName(d.month(), QLocale::ShortFormat);
    // The abbreviation point would end a token for the clients' reader.
    if (month.endsWith(QLatin1Char('.')))
        month.chop(1);
    return toCp1251(twoDigits(d.day()) + sep + month + sep + QString::number(d.year()).rightJustified(4, QLatin1Char('0')));
}

// Requests that are a command word alone (any case), answered without a client name or check.
struct WholeLineCommand {
    const char *name;
    QByteArray (*reply)();
};
// Each reply reads the clock at the moment it is produced. TICKCOUNT truncates the monotonic
// milliseconds to 32 bits, so it wraps around.
const WholeLineCommand kWholeLineCommands[] = {
    {"TIME", [] { return timeReply(Clock::instance().now()); }},
    {"DATE", [] { return dateReply(Clock::instance().now()); }},
    {"TICKCOUNT", [] { return QByteArray::number(static_cast<uint32_t>(Clock::instance().monotonicMs())); }},
    {"QUIT", [] { return QByteArray("QUIT"); }},
};

// The names are ASCII: a case-insensitive comparison matches what upper-casing ASCII letters would.
const WholeLineCommand *wholeLineCommand(QByteArrayView request)
{
    // The whole request is compared, so "time" matches but a request that carries a client word or
    // parameters does not.
    for (const WholeLineCommand &c : kWholeLineCommands)
        if (request.compare(c.name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}


// A refused parameter as the error reply quotes it. Only printable characters go back: a lone CR or another
// control character would split the reply line or act on the client's terminal.
QByteArray quotedParam(int n, QByteArray token)
{
    for (char &c : token) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || b == 0x98) // 0x98 is no character in Windows-1251
            c = '?';
    }
    // For example, parameter 2 sent as "AB" followed by a CR comes back as "ERR_P2(AB?)".
    return "ERR_P" + QByteArray::number(n) + '(' + token + ')';
}

// Reads three numbers: station, first word and word count. The first one out of range is refused
// with ERR_P<n> quoting its token. Otherwise the words are copied from the station image and
// answered as "DMRD_" followed by the three numbers and every word, each as four uppercase hex
// digits.
QByteArray dumpRead(TranslatorRequest &req)
{
    QByteArray t1, t2, t3;
    const int p = req.intParam(&t1);
    if (p < 0 || p >= MaxPLC)
        return quotedParam(1, t1);
    const int first = req.intParam(&t2);
    if (first < 0 || first >= MaxDumpWord)
        return quotedParam(2, t2);
    const int count = req.intParam(&t3);
    if (count <= 0 || count >= MaxDumpWord - first)
        return quotedParam(3, t3);
    // The checks above keep first + count below MaxDumpWord, so the words read always fit this
    // buffer.
    uint16_t words[MaxDumpWord];
    ReadImageWords(p, first, count, words);
    // One buffer of the reply's final size, with room for the line end the server adds.
    static constexpr char digits[] = "0123456789ABCDEF";
    // Five prefix characters plus three four-digit fields. Example: station 1, first 16, count 2
    // gives "DMRD_000100100002" followed by two four-digit words, 25 characters in all.
    static constexpr qsizetype kHead = 5 + 3 * 4;
    QByteArray reply;
    reply.reserve(kHead + 4 * count + 2);
    reply.resize(kHead + 4 * count);
    char *o = reply.data();
    auto put = [&o](uint16_t w) {
        *o++ = digits[w >> 12];
        *o++ = digits[(w >> 8) & 15];
        *o++ = digits[(w >> 4) & 15];
        *o++ = digits[w & 15];
    };
    for (char c : {'D', 'M', 'R', 'D', '_'})
        *o++ = c;
    put(static_cast<uint16_t>(p));
    put(static_cast<uint16_t>(first));
    put(static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i)
        put(words[i]);
    return reply;
}

} // namespace

TranslatorRequest::TranslatorRequest(Translator &t, const TranslatorCaller &caller, QByteArray line, int pos)
    : t_(t), caller_(caller), line_(std::move(line)), pos_(pos)
{
}

// Each call takes the next token from the stored line at pos_ and logs it, so parameters are
// numbered in the order the handler reads them.
QByteArray TranslatorRequest::param()
{
    QByteArray token;
    GetUndWord(line_, pos_, token);
    logParam(token);
    return token;
}

int TranslatorRequest::intParam(QByteArray *token)
{
    const QByteArray t = param();
    if (token)
        *token = t;
    // Any token strToIntDef refuses, including an empty one, becomes -1, which dumpRead's range
    // checks reject.
    return strToIntDef(t, -1);
}

void TranslatorRequest::logParam(const QByteArray &token)
{
    ++params_;
    if (t_.logging())
        t_.log("P" + QByteArray::number(params_) + ": " + token);
}

void TranslatorRequest::message(const QString &line) { t_.message(line, caller_); }

int TranslatorRequest::datInterval() const { return t_.datInterval(); }

Translator::Translator(ClientList &clients, ServerLog &log) : clients_(clients), log_(log) {}

// The lambda holds its own copy of the line because, with a GuiCall, it runs later on the GUI
// thread after this call has returned.
void Translator::message(const QString &line, const TranslatorCaller &caller)
{
    auto send = [this, line] {
        if (hooks_.message)
            hooks_.message(line);
    };
    if (caller.gui)
        caller.gui->post(send);
    else
        send();
}

namespace {

// Lines are journaled up to this many characters: the journal is for people.
constexpr qsizetype kJournaledLineMax = 200;

// Only Queued gives "LSCM". The return after the switch covers a value outside the listed
// enumerators.
QByteArray offerReply(QueueOffer offer)
{
    switch (offer) {
    case QueueOffer::Queued:
        return "LSCM";
    case QueueOffer::Full:
        return kListcomQueueFull;
    case QueueOffer::NotCall:
        return kListcomNotCall;
    case QueueOffer::NoLabel:
        return kListcomNoLabel;
    case QueueOffer::Params:
        return kListcomParams;
    case QueueOffer::NoEnd:
        return kListcomNoEnd;
    }
    return kListcomNoEngine;
}

} // namespace

// The reply starts as ERR_NOENGINE, so without an addComandList hook the line is journaled as
// refused with that text. run() waits for the lambda, so `reply` is final when it returns true.
// When run() returns false, the lambda never ran and ERR_STOPPED is answered.
QByteArray Translator::listcom(const QByteArray &line, const QByteArray &client, const TranslatorCaller &caller)
{
    QByteArray reply = kListcomNoEngine;
    const QString who = fromCp1251(client) + (caller.peer.isEmpty() ? QString() : QStringLiteral(" (") + caller.peer + QLatin1Char(')'));
    auto hand = [&] {
        if (hooks_.addComandList)
            reply = offerReply(hooks_.addComandList(line));
        QString shown = fromCp1251(line.left(kJournaledLineMax));
        if (line.size() > kJournaledLineMax)
            shown += QStringLiteral("...");
        // A line from a socket or the PLC link is the remote client's act; only the program's own calls are made
        // on behalf of whoever is logged in here.
        const QString actor = caller.kind == TranslatorCaller::Kind::Internal ? OperatorName : fromCp1251(client);
        // Only "LSCM" counts as accepted; every other reply is journaled with the refused code and
        // category, and the reply text is appended to the entry.
        if (reply == "LSCM")
            AddListAction(kListcomActionCode, QStringLiteral("Команда"), QStringLiteral("Команда клиента ") + who,
                          shown, actor);
        else
            AddListAction(kListcomRefusedActionCode, kListcomRefusedCategory,
                          QStringLiteral("Команда клиента ") + who + QStringLiteral(" отклонена: ") + fromCp1251(reply),
                          shown, actor);
    };
    // Without a GuiCall the lambda runs inline on the current thread and counts as run.
    const bool ran = caller.gui ? caller.gui->run(hand) : (hand(), true);
    return ran ? reply : QByteArray(kListcomStopped);
}

void Translator::setClients(const QList<ClientEntry> &entries) { clients_.setEntries(entries); }

QString Translator::firstClient() const { return clients_.firstName(); }

void Translator::log(const QString &line) { log_.add(line); }

void Translator::log(const QByteArray &line) { log_.add(line); }

bool Translator::logging() const { return log_.enabled(); }

// Repeats the first checks of translate() without logging. NUL lines and whole-line commands do
// not count, and no reserved-id admission is added here.
bool Translator::fromAdmittedClient(QByteArrayView request) const
{
    if (request.contains('\0') || wholeLineCommand(request))
        return false;
    int pos = 1;
    QByteArray client;
    GetUndWord(request.toByteArray(), pos, client);
    return clients_.admittedCount(client) > 0;
}

QByteArray Translator::translate(const QByteArray &request, const TranslatorCaller &caller, bool *admittedClient)
{
    SetLastProc("Translator");
    if (admittedClient)
        *admittedClient = false;
    // The readers stop at a NUL: the line would say one thing to them and another to the log.
    if (request.contains('\0'))
        return kLineNulReply;
    int pos = 1;
    QByteArray client;
    GetUndWord(request, pos, client);
    // The reserved id counts only from Internal callers. A socket or PLC-link line carrying it is
    // checked against the client list like any other name.
    const bool reserved = caller.kind == TranslatorCaller::Kind::Internal && client == kReservedClientId;
    const bool logging = log_.enabled();
    if (!reserved && logging)
        log_.add(request);

    if (const WholeLineCommand *c = wholeLineCommand(request))
        return c->reply();

    // The reserved id adds one admission to whatever the list gives, and from here on it is shown
    // as "SYS" in the log and the LISTCOM journal.
    int admitted = clients_.admittedCount(client);
    if (reserved) {
        ++admitted;
        client = kReservedShownAs;
    }
    if (logging)
        log_.add(client);
    // A client the list does not admit gets the same NOCOMAND reply as an unknown command.
    if (admitted == 0)
        return kNoCommand;
    if (admittedClient)
        *admittedClient = true;

    const QByteArray upper = asciiUpper(request);
    QByteArray command;
    GetUndWord(upper, pos, command);
    TranslatorRequest req(*this, caller, upper, pos);
    if (logging)
        log_.add("Nm: " + command);

    if (command == "DUMPRD")
        return dumpRead(req);
    if (command == "LISTCOM") {
        if (req.param() != "=")
            return "ERR_P1";
        // req.pos() counts from 1, like the position handed to GetUndWord, so mid(pos - 1) takes
        // the rest of the upper-cased line after "=". For example, "LISTCOM = CALL X;" passes
        // "CALL X;" on.
        const QByteArray line = TrimBytes(upper.mid(req.pos() - 1));
        if (line.isEmpty())
            return "ERR_P2";
        return listcom(line, client, caller);
    }
    if (command == "LISTRD")
        return kNoCommand;
    // ArcQuery returns an empty result for a command it does not know, and that becomes NOCOMAND.
    QByteArray reply = ArcQuery(command, req);
    return reply.isEmpty() ? QByteArray(kNoCommand) : reply;
}

} // namespace scada
