#include "WechatStandIn.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

WechatStandIn::WechatStandIn() {
    if (!xdg_.isValid()) qFatal("no temporary folder for the freedesktop registry: %s", qPrintable(xdg_.errorString()));
    // Only this folder's registry counts: the system's own folders would find a real handler.
    qputenv("XDG_DATA_HOME", xdg_.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_DATA_DIRS", xdg_.filePath(QStringLiteral("none")).toUtf8());
    qputenv("XDG_CONFIG_HOME", xdg_.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", xdg_.filePath(QStringLiteral("none")).toUtf8());
    setInstalled(true);
    QDesktopServices::setUrlHandler(QStringLiteral("weixin"), this, "open");
}

WechatStandIn::~WechatStandIn() { QDesktopServices::unsetUrlHandler(QStringLiteral("weixin")); }

QString WechatStandIn::entryPath() const { return xdg_.filePath(QStringLiteral("data/applications/wechat.desktop")); }

void WechatStandIn::setInstalled(bool installed) {
    const QString entry = entryPath();
    if (!installed) {
        QFile::remove(entry);
        return;
    }
    QDir().mkpath(QFileInfo(entry).path());
    QFile file(entry);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the WeChat handler entry %s: %s", qPrintable(entry), qPrintable(file.errorString()));
    file.write(
        "[Desktop Entry]\nType=Application\nName=WeChat\nExec=wechat %u\n"
        "MimeType=x-scheme-handler/weixin;\n");
}
