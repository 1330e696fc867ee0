#pragma once
// Channels and an operator for the editor and tag-list tests.
#include "support/TestSupport.h"
#include "tags/ChenRec.h"
#include "tags/ListComand.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include "platform/widgets/Label.h"

#include <QColor>
#include <QDialog>

namespace scada::test {

inline TChenRec channel(const char *kind, int word, int bit = 0, long double scale = 1, int min = 0, int max = 0)
{
    TChenRec c;
    c.PlcName = QStringLiteral("PLC_1");
    c.Plc = 0;
    c.Name = QStringLiteral("Chan_%1").arg(word);
    c.Kind = QString::fromUtf8(kind);
    c.Format = QStringLiteral("Int");
    c.Word = word;
    c.Bit = bit;
    c.Scale = scale;
    c.Min = min;
    c.Max = max;
    c.Description = QStringLiteral("Канал %1").arg(word);
    c.Access = 2;
    return c;
}

// Station 0 answers to "SetBitDump"/"SetWordDump" at network address 1, node 2; an operator of level 3 is in.
class EditorFixture : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        PLCNet[0].SetBitDump = QStringLiteral("SetBitDump");
        PLCNet[0].SetWordDump = QStringLiteral("SetWordDump");
        PLCNet[0].NetAddr = 1;
        PLCNet[0].Node = 2;
        PLCNetCount = 1;
        login(3);
        ManualControl = true;
        ServiceMode = false;
    }
    static void login(int level)
    {
        OperatorAccess = true;
        OperatorName = QStringLiteral("Иванов");
        OperatorLevel = level;
    }
    static void fillQueue(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(AppendListComand("Call X 0102 0001 0000 ;", 2001));
    }
    static QByteArray queued(int i) { return ListComand.Items[static_cast<size_t>(i)]; }
};

// What an editor's title says stands in its body too (a headless run has no window manager to show the title): the
// caption, red when it says why the channel cannot be changed, for a channel kind in and out of service mode.
struct EditorBodyCase {
    const char *kind;
    bool service;
    const char *caption;
    QColor colour;
};
inline const char *const kOperatorCaption = " Оператор: \"Иванов\" допуск: 3";
inline const char *const kCannotChangeText = " Канал этого типа не может быть изменен.";

inline void ExpectCaptionInBody(const QDialog &form, const Label &caption, const EditorBodyCase &c)
{
    EXPECT_TRUE(caption.isVisible());
    EXPECT_EQ(caption.text(), QString::fromUtf8(c.caption)) << c.kind << ' ' << c.service;
    EXPECT_EQ(caption.textColor(), c.colour) << c.kind << ' ' << c.service;
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8(c.caption));
}

} // namespace scada::test
