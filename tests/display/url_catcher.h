#pragma once
// Stands in for the desktop shell: the URLs of one scheme that the program asks to open are kept, nothing starts.
#include <QDesktopServices>
#include <QObject>
#include <QUrl>

namespace scada::test {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QString &scheme) : scheme_(scheme)
    {
        QDesktopServices::setUrlHandler(scheme_, this, "open");
    }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(scheme_); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }

private:
    QString scheme_;
};

} // namespace scada::test
