#include "app/ui/LocalFileGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace trasovka {

namespace {

bool isInside(const QString &path, const QString &folder)
{
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString cleanPath = QDir::cleanPath(path);
    return cleanPath.startsWith(cleanFolder.endsWith(u'/') ? cleanFolder : cleanFolder + u'/');
}

} // namespace

bool LocalFileGuard::allows(const QUrl &url, const QUrl &page, QWebEngineUrlRequestInfo::ResourceType type)
{
    if (!url.isLocalFile())
        return true;
    // Opening a file as the page itself is the user's or the program's doing.
    if (type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        return true;
    const QString path = url.toLocalFile();
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame: {
        // Pages of its own beside it, never a settings file or a PDF shown as text.
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix != QLatin1String("html") && suffix != QLatin1String("htm"))
            return false;
        break;
    }
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
        break;
    default:
        return false; // script reads, workers, media, plugins
    }
    if (!page.isLocalFile())
        return false;
    const QString pageFolder = QFileInfo(page.toLocalFile()).path();
    return isInside(path, pageFolder);
}

void LocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!allows(info.requestUrl(), info.firstPartyUrl(), info.resourceType()))
        info.block(true);
}

} // namespace trasovka
