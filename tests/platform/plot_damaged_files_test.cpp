// Damaged trend data files: a bad cell of a graph's data is a gap and every other point loads, said once; a file that
// did not load whole (rows that do not parse, more rows than the ring keeps, a line of megabytes, a NUL tail) is kept
// aside byte for byte before the next save, which loses nothing of it.
#include "platform/plot/PlotFiles.h"
#include "platform/plot/PlotModel.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>

using namespace scada;

namespace {

constexpr int kDamageRows = 6;
constexpr int kDamageChannels = 3;

// A graph's data: three channels of six points at one time a row, every value distinct.
PlotModel &fillDamageGraph(PlotModel &m)
{
    for (int k = 0; k < kDamageChannels; ++k)
        m.addChannel(QStringLiteral("K%1").arg(k));
    for (int r = 0; r < kDamageRows; ++r)
        for (int k = 0; k < kDamageChannels; ++k)
            m.channel(k).addXY(45000 + r * 0.25, 10 * k + r + 0.5);
    return m;
}

// The file's line of row r (line r + 2), split into its cells.
QList<QByteArray> cellsOfRow(const QByteArray &file, int r) { return file.split('\n')[r + 1].chopped(1).split('\t'); }

QByteArray withRow(const QByteArray &file, int r, const QList<QByteArray> &cells)
{
    QList<QByteArray> lines = file.split('\n');
    lines[r + 1] = cells.join('\t') + '\r';
    return lines.join('\n');
}

// The normal points of a channel as "x:y" texts.
QStringList normalPoints(const PlotChannel &ch)
{
    QStringList out;
    for (int i = 0; i < ch.count(); ++i)
        if (ch.kind(i) == PointKind::Normal)
            out << QStringLiteral("%1:%2").arg(ch.x(i)).arg(ch.y(i));
    return out;
}

int nullPoints(const PlotChannel &ch)
{
    int n = 0;
    for (int i = 0; i < ch.count(); ++i)
        n += ch.kind(i) == PointKind::Null;
    return n;
}

QString asideOf(const QString &path) { return path + QStringLiteral(".bad"); }

} // namespace

// One bad cell of each kind in a graph's "Plot.dat": every other point loads, the cell is a gap in its channel (a
// null point before the channel's next point), and the load says once which file and how many cells it skipped,
// keeping the file aside. Times going back load and are said, and a sound file says nothing.
TEST(TrendDataDamageTest, OneBadCellIsAGapEveryOtherPointLoadsAndTheLoadSaysSoOnce)
{
    PlotModel source;
    const QByteArray good = trendDataBytes(fillDamageGraph(source));
    struct Lost {
        int channel, row;
    };
    struct Case {
        const char *what;
        std::function<QByteArray(QByteArray)> damage;
        std::vector<Lost> lost;
        const char *said; // in the one note; empty: no note
        bool keptAside;
    };
    const auto cell = [](int r, int c, const QByteArray &text) {
        return [=](QByteArray file) {
            QList<QByteArray> cells = cellsOfRow(file, r);
            cells[c] = text;
            return withRow(file, r, cells);
        };
    };
    const Case cases[] = {
        {"a sound file", [](QByteArray f) { return f; }, {}, "", false},
        {"an X cell", cell(2, 2, "45000,5x"), {{1, 2}},
         "cells that do not read: 1, in rows: 1 (the first at line 4: \"45000,5x\")", true},
        {"a Y cell", cell(2, 1, "12x4"), {{0, 2}}, "cells that do not read: 1, in rows: 1", true},
        {"a NaN", cell(1, 5, "NaN"), {{2, 1}}, "cells that do not read: 1, in rows: 1 (the first at line 3: \"NaN\")",
         true},
        {"an infinity", cell(1, 4, "inf"), {{2, 1}}, "cells that do not read: 1, in rows: 1", true},
        {"a NUL in a cell", cell(4, 1, QByteArray("4\0" "5", 3)), {{0, 4}}, "(the first at line 6: \"4?5\")", true},
        {"a short row",
         [](QByteArray f) {
             QList<QByteArray> cells = cellsOfRow(f, 3);
             return withRow(f, 3, cells.mid(0, 3));
         },
         {{1, 3}, {2, 3}}, "cells that do not read: 3, in rows: 1 (the first at line 5: (missing))", true},
        {"times going back",
         [](QByteArray f) {
             QList<QByteArray> cells = cellsOfRow(f, 3);
             for (int c = 0; c < 6; c += 2)
                 cells[c] = "44999";
             return withRow(f, 3, cells);
         },
         {}, "its times go back 3 times (the first at line 5)", false},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("Plot.dat"));
        QFile::remove(asideOf(path));
        const QByteArray bytes = c.damage(good);
        test::writeFile(path, bytes);
        PlotModel m;
        m.setChannelCount(kDamageChannels);
        QString error;
        QStringList notes;
        ASSERT_TRUE(loadTrendData(m, path, &error, &notes)) << error.toStdString();
        if (*c.said) {
            ASSERT_EQ(notes.size(), 1) << notes.join('\n').toStdString();
            EXPECT_TRUE(notes[0].startsWith(QString::fromLatin1(plotfile::kLoadingData) + path + QStringLiteral(": ")))
                << notes[0].toStdString();
            EXPECT_TRUE(notes[0].contains(QString::fromLatin1(c.said))) << notes[0].toStdString();
        } else {
            EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
        }
        EXPECT_EQ(QFile::exists(asideOf(path)), c.keptAside);
        if (c.keptAside) {
            EXPECT_TRUE(notes.value(0).endsWith(QStringLiteral("; kept as ") + asideOf(path)));
            EXPECT_EQ(test::readFile(asideOf(path)), bytes);
        }
        for (int k = 0; k < kDamageChannels; ++k) {
            QStringList want = normalPoints(source.channel(k));
            int gaps = 0;
            for (const Lost &l : c.lost)
                if (l.channel == k) {
                    want.removeAt(l.row);
                    gaps += l.row < kDamageRows - 1; // a point after it: the gap shows
                }
            if (std::string(c.what) == "times going back")
                want[3] = QStringLiteral("44999:%1").arg(10 * k + 3.5);
            EXPECT_EQ(normalPoints(m.channel(k)), want) << k;
            EXPECT_EQ(nullPoints(m.channel(k)), gaps) << k;
        }
    }
}

// Where a bad cell's gap stands: at its row's time when that reads, else at the next point's; a run of bad cells is
// one gap, and a channel's first or last point needs none.
TEST(TrendDataDamageTest, ARunOfBadCellsIsOneGapWhereTheDataStop)
{
    const struct {
        const char *rows;
        const char *kinds; // N normal, 0 null
        double nullAt;
    } cases[] = {
        {"1\t1\n2\tx\n3\t3\n", "N0N", 2},
        {"1\t1\nx\t2\n3\t3\n", "N0N", 3},
        {"1\t1\n2\tx\n2.5\ty\nz\tw\n3\t3\n", "N0N", 2},
        {"x\t1\n2\t2\n3\t3\n", "NN", 0},
        {"1\t1\n2\t2\n3\tx\n", "NN", 0},
        {"1\t1\n2\tx\n3\tNull\n4\t4\n", "N0N", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        PlotModel m;
        m.addChannel();
        ASSERT_TRUE(loadTrendDataBytes(m, QByteArray("A(X)\tA(Y)\n") + c.rows));
        std::string kinds;
        for (int i = 0; i < m.channel(0).count(); ++i) {
            kinds += m.channel(0).kind(i) == PointKind::Normal ? 'N' : '0';
            if (m.channel(0).kind(i) == PointKind::Null) {
                EXPECT_EQ(m.channel(0).x(i), c.nullAt);
            }
        }
        EXPECT_EQ(kinds, c.kinds);
    }
}

namespace {

// A main-window trend as its file is written: twelve channels, of which the first two and two digital traces hold
// points, in the Russian form ("," before the fraction).
QByteArray circuitTrendFile(int rows)
{
    test::RussianLocale ru;
    PlotModel m;
    for (int k = 0; k < 12; ++k)
        m.addChannel(QStringLiteral("Канал %1").arg(k));
    for (int r = 0; r < rows; ++r)
        for (int k : {0, 1, 7, 9})
            m.channel(k).addXY(46004.5 + r * 10 / 86400.0, k < 6 ? 10 + k + (r % 10) * 0.1 : 40 + 8 * (r % 2));
    return trendDataBytes(m);
}

} // namespace

// A trend file that did not load whole is copied aside byte for byte before the next save and the load says so,
// naming the file; after the save every byte of it is still there, and the new file is the plot's, nothing appended
// to what was read. What loads of it (the newest rows, for more rows than the ring keeps) is the trend.
TEST(TrendDataDamageTest, AFileThatDidNotLoadWholeIsKeptAsideByteForByteBeforeTheSave)
{
    const QByteArray sound = circuitTrendFile(400);
    QByteArray blanks = sound;
    blanks.replace('\t', ' ');
    QByteArray oneCellRows;
    for (int n = 1; n <= 100000; ++n)
        oneCellRows += "K" + QByteArray::number(n) + "=" + QByteArray::number(n) + "\r\n";
    const QByteArray longRow = sound.left(sound.indexOf('\n') + 1) + QByteArray(20 << 20, '7') + "\r\n"
                               + sound.mid(sound.indexOf('\n') + 1);
    const QByteArray longHeader = QByteArray(20 << 20, 'A') + "(X)\r\n";
    const QByteArray nulTail = sound + QByteArray(3000, '\0');
    const QByteArray cutRow = sound.chopped(40);
    struct Case {
        const char *what;
        QByteArray bytes;
        int ring;
        const char *said; // in the message
        int loaded;       // points of channel 0 after the load
    } cases[] = {
        {"TABs as blanks", blanks, 1440, "in rows: 400 ", 0},
        {"one cell a row", oneCellRows, 1440, "the oldest 98559 are not loaded", 0},
        {"a row of 20 MB, over the cap", longRow, 1440, "не прочитан", 0},
        {"a row of 20 MB", longRow, 20000, "cells that do not read: 24, in rows: 1 (the first at line 2", 400},
        {"a first line of 20 MB", longHeader, 20000, "first line", 0},
        {"more rows than the ring", sound, 100, "it holds 400 rows, the plot keeps 100: the oldest 300", 100},
        {"a NUL tail", nulTail, 1440, "ends in 3000 NUL bytes", 400},
        {"a cut row", cutRow, 1440, ", in rows: 1 (the first at line 401", 400},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("Plot_Contur_K1.dat"));
        QFile::remove(asideOf(path));
        test::writeFile(path, c.bytes);
        PlotModel m;
        for (int k = 0; k < 12; ++k)
            m.channel(m.addChannel()).setRingBufferSize(c.ring);
        QString error;
        QStringList notes;
        const bool loaded = loadTrendData(m, path, &error, &notes);
        const QString said = loaded ? notes.join('\n') : error;
        EXPECT_EQ(loaded ? notes.size() : 1, 1) << said.toStdString();
        EXPECT_TRUE(said.contains(path)) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
        EXPECT_TRUE(said.contains(asideOf(path))) << said.toStdString();
        EXPECT_EQ(m.channel(0).count() - nullPoints(m.channel(0)), c.loaded);
        if (c.loaded > 0) {
            // The file keeps 15 digits.
            EXPECT_NEAR(m.channel(0).x(m.channel(0).count() - 1), 46004.5 + 399 * 10 / 86400.0, 1e-9) << "the newest";
        }
        ASSERT_EQ(test::readFile(asideOf(path)), c.bytes) << "kept aside byte for byte";

        ASSERT_TRUE(saveTrendData(m, path));
        EXPECT_EQ(test::readFile(asideOf(path)), c.bytes) << "the save leaves the copy";
        EXPECT_EQ(test::readFile(path), trendDataBytes(m)) << "the plot's file, nothing appended";
    }
}

// A properties file that does not load names its file; one that ends in NULs loads, says so and is kept aside with
// its NULs.
TEST(TrendDataDamageTest, PlotFilesNameTheirFileAndKeepTheirNulTailAside)
{
    QTemporaryDir dir;
    PlotModel source;
    fillDamageGraph(source);
    const QString cfg = dir.filePath(QStringLiteral("Plot.cfg"));
    const QByteArray bytes = plotPropertiesBytes(source) + QByteArray(100, '\0');
    test::writeFile(cfg, bytes);
    PlotModel m;
    QString error;
    QStringList notes;
    ASSERT_TRUE(loadPlotProperties(m, cfg, &error, &notes)) << error.toStdString();
    EXPECT_EQ(m.channelCount(), kDamageChannels);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(cfg + QStringLiteral(": the file ends in 100 NUL bytes"))) << notes[0].toStdString();
    EXPECT_EQ(test::readFile(asideOf(cfg)), bytes);

    test::writeFile(cfg, "File Type = Something Else\r\n");
    EXPECT_FALSE(loadPlotProperties(m, cfg, &error));
    EXPECT_EQ(error, QString::fromLatin1(plotfile::kLoadingProperties) + cfg + QStringLiteral(": ")
                         + QString::fromLatin1(plotfile::kIncompatibleConfig) + QStringLiteral("; kept as ")
                         + dir.filePath(QStringLiteral("Plot.cfg_1.bad")));
}
