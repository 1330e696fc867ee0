// The request handlers: a request PDU in, the reply PDU out, byte for byte.
#include "plc/modbus/MdbCore.h"
#include "support/TestSupport.h"
#include "tags/ListView.h"
#include "tags/StationTable.h"

using namespace scada;

using namespace scada::test;

namespace {

// Builds a four-column row: an empty live value, the image address, the register number, and "W"
// when writable.
ListRow handlerMapRow(const QString &addr, int pnu, bool w)
{
    ListRow r;
    r.SubItems = QStringList{QString(), addr, QString::number(pnu), w ? "W" : ""};
    return r;
}

// Strips the spaces so the cases can be written in readable byte groups.
QByteArray hex(const char *h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); }

// Wraps a PDU in header fields. Length counts the unit id byte plus the PDU, so a 5-byte read PDU
// gives 6. Peer is the text the write hook reports.
MdbRequest request(const QByteArray &pdu)
{
    MdbRequest r;
    r.TransactionId = 7;
    r.UnitId = 1;
    r.Length = static_cast<uint16_t>(pdu.size() + 1);
    r.Pdu = pdu;
    r.Peer = "127.0.0.1:5000";
    return r;
}

class MdbHandlerTest : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ListModel list;
        // Registers 101..104 are protocol addresses 100..103.
        list.add(handlerMapRow("[0]407", 101, true));
        list.add(handlerMapRow("[0]408", 102, false));
        // This is bit 3 of word 407; SetImageWord below sets 0x0008, so the bit reads 1.
        list.add(handlerMapRow("[0]407.03", 103, true));
        list.add(handlerMapRow("-", 104, true));
        // Ranges of 125 for the count cases: words and bits, writable and read-only.
        for (int i = 0; i < 126; ++i) {
            // Each range gets 126 rows. Block 1 words 0 to 125 are writable at registers 1001 and
            // up, and words 300 to 425 are read-only at 1201 and up. Block 2 bits of words 0 to 7
            // are writable at 2001 and up, and bits of words 100 to 107 are read-only at 2201 and
            // up, sixteen registers per word. Because all 126 are mapped, a 126-item request is
            // refused for its count alone.
            list.add(handlerMapRow(QStringLiteral("[1]%1").arg(i), 1001 + i, true));
            list.add(handlerMapRow(QStringLiteral("[1]%1").arg(300 + i), 1201 + i, false));
            list.add(handlerMapRow(QStringLiteral("[2]%1.%2").arg(i / 16).arg(i % 16), 2001 + i, true));
            list.add(handlerMapRow(QStringLiteral("[2]%1.%2").arg(100 + i / 16).arg(i % 16), 2201 + i, false));
        }
        // BuildMdbMap turns the rows into the register map the core serves.
        core.setMap(BuildMdbMap(list));
        SetImageWord(0, 407, 0x0008);
        SetImageWord(0, 408, 0x1234);
        // Every block 1 word holds 0x1000 plus its number and every block 2 word holds 0xA5A5, so
        // a reply shows which word it came from.
        for (int w = 0; w < 500; ++w) {
            SetImageWord(1, w, static_cast<uint16_t>(0x1000 + w));
            SetImageWord(2, w, 0xA5A5);
        }
    }
    MdbCore core;
};

TEST_F(MdbHandlerTest, RepliesByteForByte)
{
    // Exception replies are the function code with 0x80 set plus a code. Here 01 is an unserved
    // function, 02 a refused address, count or write, and 03 a malformed request or value.
    struct Case {
        const char *name;
        bool writes;
        const char *pdu, *reply;
    } cases[] = {
        {"holding: bit entry gives whole word, unmapped 0", false, "03 0064 0004", "03 08 0008 1234 0008 0000"},
        {"input registers", false, "04 0065 0001", "04 02 1234"},
        {"coils: only bit entries carry a bit", false, "01 0064 0004", "01 01 04"},
        {"discrete inputs", false, "02 0066 0001", "02 01 01"},
        {"126 registers", false, "03 0064 007E", "83 02"},
        {"0 registers", false, "03 0064 0000", "83 02"},
        {"past the address space", false, "03 FFFF 0002", "83 02"},
        {"126 coils", false, "01 0064 007E", "81 02"},
        {"short pdu", false, "03 0064", "83 03"},
        {"long read pdu", false, "03 0064 0001 00", "83 03"},
        {"unknown function", false, "07", "87 01"},
        {"mask write is not served", true, "16 0064 FFFF 0000", "96 01"},
        {"read/write multiple is not served", true, "17 0064 0001 0064 0001 02 0000", "97 01"},
        {"encapsulated transport", false, "2B 0E 01 00", "AB 01"},
        {"writes disabled", false, "06 0064 0001", "86 02"},
        {"write register", true, "06 0064 ABCD", "06 0064 ABCD"},
        {"write read-only register", true, "06 0065 0001", "86 02"},
        {"register write to a bit entry", true, "06 0066 0001", "86 02"},
        {"write unmapped register", true, "06 0067 0001", "86 02"},
        {"write coil on", true, "05 0066 FF00", "05 0066 FF00"},
        {"write coil odd value", true, "05 0066 1234", "85 03"},
        {"coil write to a word entry", true, "05 0064 FF00", "85 02"},
        {"multiple registers, one read-only", true, "10 0064 0002 04 1111 2222", "90 02"},
        {"byte count not matching", true, "10 03E8 0001 03 1111 22", "90 03"},
        {"byte count lies about data", true, "10 03E8 0002 04 1111", "90 03"},
        {"multiple coils", true, "0F 0066 0001 01 00", "0F 0066 0001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Worked case: "01 0064 0004" reads registers 101 to 104 as bits. Only 103 is a bit entry,
        // and its bit 3 of 0x0008 is set; it is the third bit requested, so the data byte is 0x04.
        core.setWritesEnabled(c.writes);
        // Both sides are compared as hex text so a failure prints readable bytes.
        EXPECT_EQ(core.handle(request(hex(c.pdu))).toHex(' '), hex(c.reply).toHex(' '));
    }
}

TEST_F(MdbHandlerTest, WritesChangeOnlyTheirTarget)
{
    core.setWritesEnabled(true);
    // Address 0x64 is register 101, so the whole of word 407 is replaced.
    core.handle(request(hex("06 0064 ABCD")));
    EXPECT_EQ(ImageWord(0, 407), 0xABCD);
    SetImageWord(0, 407, 0x00F0);
    // Coil address 0x66 is register 103, bit 3 of word 407: 0x00F0 | 0x08 = 0x00F8, and the other
    // bits are kept.
    core.handle(request(hex("05 0066 FF00")));
    EXPECT_EQ(ImageWord(0, 407), 0x00F8);
    // One coil with value 0 clears just that bit, giving back 0x00F0.
    core.handle(request(hex("0F 0066 0001 01 00")));
    EXPECT_EQ(ImageWord(0, 407), 0x00F0);
    // Address 0x03E8 is register 1001, so three registers cover block 1 words 0 to 2, and word 3
    // keeps 0x1003.
    core.handle(request(hex("10 03E8 0003 06 0001 0002 0003")));
    EXPECT_EQ(ImageWord(1, 0), 1);
    EXPECT_EQ(ImageWord(1, 2), 3);
    EXPECT_EQ(ImageWord(1, 3), 0x1003);
}

TEST_F(MdbHandlerTest, RefusedWriteWritesNothing)
{
    core.setWritesEnabled(true);
    // Registers 101 (writable), 102 (read-only), 103 (a bit entry), 104 (unmapped): the first is not written either.
    QByteArray pdu = hex("10 0064 0004 08 1111 2222 3333 4444");
    // The first word is writable yet keeps its value, so none of a refused request is applied.
    EXPECT_EQ(core.handle(request(pdu)), hex("90 02"));
    EXPECT_EQ(ImageWord(0, 407), 0x0008);
    EXPECT_EQ(ImageWord(0, 408), 0x1234);
    EXPECT_EQ(core.counters(), (MdbCounters{0, 0, 1}));
}

// Function code x mapped or not x writable or not x writes enabled or not x count 1, 125, 126.
TEST_F(MdbHandlerTest, OutcomeGrid)
{
    // Every function code the core serves is covered.
    const int fcs[] = {1, 2, 3, 4, 5, 6, 15, 16};
    for (int fc : fcs)
        for (bool mapped : {true, false})
            for (bool writable : {true, false})
                for (bool enabled : {true, false})
                    for (int n : {1, 125, 126}) {
                        // The single-item functions carry a value instead of a count, so only n =
                        // 1 applies to them.
                        const bool single = fc == 5 || fc == 6;
                        if (single && n != 1)
                            continue;
                        const bool coils = fc == 1 || fc == 2 || fc == 5 || fc == 15;
                        const bool write = fc == 5 || fc == 6 || fc == 15 || fc == 16;
                        SCOPED_TRACE(testing::Message() << "fc " << fc << " mapped " << mapped << " writable "
                                                        << writable << " enabled " << enabled << " n " << n);
                        // Re-running SetUp restores the map and image for each combination, and
                        // the counters are reset so each request is counted alone.
                        SetUp();
                        core.resetReadCount();
                        core.resetWriteCount();
                        core.resetErrorCount();
                        core.setWritesEnabled(enabled);
                        // Address 5000 has no row. 2000 and 2200 are the first protocol addresses
                        // of the writable and read-only bit ranges, and 1000 and 1200 those of the
                        // word ranges.
                        const int address = !mapped ? 5000 : coils ? (writable ? 2000 : 2200) : (writable ? 1000 : 1200);
                        QByteArray pdu;
                        pdu.append(char(fc)).append(char(address >> 8)).append(char(address & 0xFF));
                        if (fc == 5)
                            pdu.append(hex("FF00"));
                        else if (fc == 6)
                            pdu.append(hex("BEEF"));
                        else
                            pdu.append(char(n >> 8)).append(char(n & 0xFF));
                        // Function 15 carries (n + 7) / 8 bytes of all ones, so 125 coils take 16
                        // bytes.
                        if (fc == 15) {
                            pdu.append(char((n + 7) / 8));
                            pdu.append(QByteArray((n + 7) / 8, char(0xFF)));
                        } else if (fc == 16) {
                            // Function 16's byte count is 2n: 250 for 125 registers and 252 for
                            // 126, both fitting one byte.
                            pdu.append(char((2 * n) & 0xFF));
                            for (int i = 0; i < n; ++i)
                                pdu.append(hex("BEEF"));
                        }
                        const QByteArray reply = core.handle(request(pdu));
                        // A read is served for any count up to 125, even when the row is unmapped
                        // or read-only. A write needs writes enabled, a count up to 125, and
                        // mapped, writable rows.
                        const bool served = write ? (enabled && n <= 125 && mapped && writable) : n <= 125;
                        if (!served) {
                            // A refusal is the function code with 0x80 set plus code 02, one error
                            // is counted, and word 0 of both blocks is unchanged.
                            EXPECT_EQ(reply, QByteArray().append(char(fc | 0x80)).append(char(2)));
                            EXPECT_EQ(core.counters().errors, 1u);
                            EXPECT_EQ(ImageWord(1, 0), 0x1000);
                            EXPECT_EQ(ImageWord(2, 0), 0xA5A5);
                            continue;
                        }
                        EXPECT_EQ(core.counters().errors, 0u);
                        EXPECT_EQ(write ? core.counters().writes : core.counters().reads, 1u);
                        EXPECT_EQ(reply[0], char(fc));
                        if (!write) {
                            // Coils come packed eight per byte after the function and byte count;
                            // registers take two bytes each.
                            ASSERT_EQ(reply.size(), coils ? 2 + (n + 7) / 8 : 2 + 2 * n);
                            for (int i = 0; i < n; ++i) {
                                // The writable word range starts at word 0 and the read-only range
                                // at word 300.
                                const int w = (writable ? 0 : 300) + i;
                                if (coils) {
                                    const int bit = (static_cast<uint8_t>(reply[2 + i / 8]) >> (i % 8)) & 1;
                                    // Bit i of the reply is bit i % 16 of a 0xA5A5 word; an
                                    // unmapped read gives 0.
                                    EXPECT_EQ(bit, mapped ? (0xA5A5 >> (i % 16)) & 1 : 0) << i;
                                } else {
                                    const int v = (uint8_t(reply[2 + 2 * i]) << 8) | uint8_t(reply[3 + 2 * i]);
                                    EXPECT_EQ(v, mapped ? 0x1000 + w : 0) << i;
                                }
                            }
                        } else if (coils) {
                            // Function 5 sets bit 0 of word 0, which is already 1 in 0xA5A5.
                            // Function 15 sets bits 0 to n-1, so word 0 becomes 0xFFFF once n is
                            // 16 or more.
                            EXPECT_EQ(ImageWord(2, 0), fc == 5 ? 0xA5A5 | 1 : (n >= 16 ? 0xFFFF : 0xA5A5 | 1));
                            // For n = 125 the last word is 124 / 16 = 7, which takes bits 112 to
                            // 124, i.e. 0x1FFF on top of 0xA5A5. For n = 1 the last word is word 0
                            // itself.
                            EXPECT_EQ(ImageWord(2, (n - 1) / 16), n == 125 ? 0xA5A5 | 0x1FFF : ImageWord(2, 0));
                        } else {
                            // Words 0 to n-1 take 0xBEEF, while word n, the first one past the
                            // request, keeps 0x1000 + n.
                            EXPECT_EQ(ImageWord(1, 0), 0xBEEF);
                            EXPECT_EQ(ImageWord(1, n - 1), 0xBEEF);
                            EXPECT_EQ(ImageWord(1, n), 0x1000 + n);
                        }
                    }
}

TEST_F(MdbHandlerTest, KeepsLastRequestsAndCallsBack)
{
    std::vector<MdbWriteEvent> writes;
    std::vector<int> errors;
    // The first hook gets each accepted write, and the second gets each refused request with its
    // exception code.
    core.setHooks({[&](const MdbWriteEvent &w) { writes.push_back(w); },
                   [&](const MdbRequest &, uint8_t code) { errors.push_back(code); }});
    core.handle(request(hex("03 0064 0002")));
    core.setWritesEnabled(true);
    // Coil value 0x0000 is a valid "off", so this write is accepted with writes enabled.
    core.handle(request(hex("05 0066 0000")));
    // A count of 126 is refused with code 02, which the error hook records.
    core.handle(request(hex("03 0064 007E")));

    const MdbLastRequest rd = core.lastRead();
    // lastRead keeps the served two-register read, not the refused one after it.
    ASSERT_TRUE(rd.Valid);
    EXPECT_EQ(rd.Request.quantity(), 2);
    EXPECT_EQ(rd.Values, (std::vector<uint16_t>{0x0008, 0x1234}));
    const MdbLastRequest wr = core.lastWrite();
    ASSERT_TRUE(wr.Valid);
    EXPECT_EQ(wr.Request.function(), 5);
    ASSERT_EQ(writes.size(), 1u);
    // FirstRegister is the register number (address 0x66 + 1 = 103), FirstTarget is that row's
    // address text, and Peer comes from the request.
    EXPECT_EQ(writes[0].FirstRegister, 103);
    EXPECT_EQ(writes[0].FirstTarget, "[0]407.03");
    EXPECT_EQ(writes[0].Peer, "127.0.0.1:5000");
    EXPECT_EQ(errors, std::vector<int>{2});
    EXPECT_EQ(core.counters(), (MdbCounters{1, 1, 1}));
}

} // namespace
