#pragma once
// Keeps pages away from the files of the computer. A page shown from a file
// (the map page, the start page) may load its own scripts, styles, pictures
// and fonts, and show its own pages in frames, from its folder and below
// (Leaflet beside the map page), and nothing else: no reading of files by
// script, no files from other folders, no other kind of file in a frame. Otherwise a template, or a page it pulls in,
// could read the enterprise settings with the database password beside the
// program and send them away.

#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

namespace trasovka {

class LocalFileGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // Whether a request for `url`, made for the page at `page` (the top
    // page's address), may go ahead.
    static bool allows(const QUrl &url, const QUrl &page, QWebEngineUrlRequestInfo::ResourceType type);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};

} // namespace trasovka
