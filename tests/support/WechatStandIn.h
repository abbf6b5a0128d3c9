#pragma once
// WeChat as the share service meets it on this machine: "installed" is a handler for weixin:
// URLs in a throwaway freedesktop registry (the XDG folders point into a folder of its own from
// the moment it is made), and what would open WeChat is caught here instead of reaching the
// system: the URLs land in `opened`.

#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

class WechatStandIn : public QObject {
    Q_OBJECT
public:
    WechatStandIn();
    ~WechatStandIn() override;

    // Adds or removes the registry's handler entry for weixin: URLs.
    void setInstalled(bool installed);

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }

private:
    QString entryPath() const;
    QTemporaryDir xdg_;
};
