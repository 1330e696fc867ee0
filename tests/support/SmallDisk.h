#pragma once
// A small file system of a test's own: a tmpfs of a few KiB mounted on a temporary folder, which the test fills (the
// disk full), makes read-only and frees again. The file system's own limits stop root as well as anyone, where a
// file's mode would not (the tests run as root). Mounting needs the right to: without it ok() is false with the
// reason, and the test skips. Unmounted when it goes; a test killed meanwhile leaves an empty tmpfs behind.
#include <QString>
#include <QTemporaryDir>

namespace scada::test {

class SmallDisk {
public:
    // On a folder of its own, or over `folder` (what it held is hidden until the disk goes).
    explicit SmallDisk(int kib, const QString &folder = {});
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool ok() const { return mounted_; }
    QString error() const { return error_; }
    QString path() const { return path_; }
    QString filePath(const QString &relative) const { return path_ + QLatin1Char('/') + relative; }

    // Takes all the room left with a file of its own ("filler"); free() gives it back.
    bool fill();
    void free();
    // The whole file system read-only, or writable again.
    bool setReadOnly(bool on);

private:
    QTemporaryDir dir_;
    QString path_;
    int kib_ = 0;
    bool mounted_ = false;
    QString error_;
};

} // namespace scada::test
