#pragma once
// Shared set-up of the archive tests: a temporary archive root, stations with archive folders, a fake clock and
// an independent encoder of the expected file bytes.
#include "support/TestSupport.h"

#include "platform/Clock.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QDirIterator>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace scada::test {

// Image word w at snapshot k: differs per word and per snapshot, and has both bytes set.
inline uint16_t pattern(int k, int w) { return static_cast<uint16_t>(0x8100 + ((k * 37 + w * 11) & 0x7EFF)); }

class ArchiveFixture : public GlobalsFixture {
protected:
    QTemporaryDir root;
    FakeClock clock{QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9))};
    ClockScope clockScope{clock};

    // A loaded station with its archive folder "<root>/ARC/<p>_<name>", as start-up makes it.
    void addStation(int p, const QString &name, int startAddr, int count = MaxDumpWord, bool makeFolder = true)
    {
        TRecordNet &st = PLCNet[static_cast<size_t>(p)];
        st.Name = name;
        st.StartAddr = startAddr;
        st.Count = count;
        if (!name.isEmpty()) {
            st.ArcName = root.path() + QStringLiteral("/ARC/%1_%2").arg(p).arg(name);
            if (makeFolder)
                QDir().mkpath(st.ArcName);
        }
        PLCNetCount = std::max(PLCNetCount, p + 1);
    }

    // Every file under the archive root, relative to it, sorted.
    QStringList files() const
    {
        QStringList out;
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(root.path()).relativeFilePath(it.next());
        out.sort();
        return out;
    }
};

// Bytes of an archive file written the long way: the prefix, then each word high byte first.
class ExpectedFile {
public:
    ExpectedFile() : bytes_(48, '\0') {}
    void word(uint16_t v)
    {
        bytes_.append(static_cast<char>(v >> 8));
        bytes_.append(static_cast<char>(v & 0xFF));
    }
    const QByteArray &bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

} // namespace scada::test
