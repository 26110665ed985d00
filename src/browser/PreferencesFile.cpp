/*
 * Collects a web engine page's effective settings and its profile into one JSON object and writes
 * that object to disk. settingsObject walks three fixed name tables and reads each entry through
 * the settings object, then adds the default text encoding and the unknown-scheme policy as text.
 * profileObject reads the profile's storage, cache, cookie, agent, language, spell-check and
 * download values, and turns its enums into names. browserPreferences nests both objects under
 * "settings" and "profile". saveBrowserPreferences writes the result as indented JSON through a
 * QSaveFile.
 */
#include "browser/PreferencesFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QSaveFile>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace trasovka {

namespace {

// QWebEngineSettings has no meta-object, so its enums are listed here, in
// the order of the header of Qt 6.4.
using S = QWebEngineSettings;

// Each name string is the key written to the file, so renaming an entry changes the document's
// format, not just the code.
const struct {
    S::WebAttribute value;
    const char *name;
} Attributes[] = {
    {S::AutoLoadImages, "AutoLoadImages"},
    {S::JavascriptEnabled, "JavascriptEnabled"},
    {S::JavascriptCanOpenWindows, "JavascriptCanOpenWindows"},
    {S::JavascriptCanAccessClipboard, "JavascriptCanAccessClipboard"},
    {S::LinksIncludedInFocusChain, "LinksIncludedInFocusChain"},
    {S::LocalStorageEnabled, "LocalStorageEnabled"},
    {S::LocalContentCanAccessRemoteUrls, "LocalContentCanAccessRemoteUrls"},
    {S::XSSAuditingEnabled, "XSSAuditingEnabled"},
    {S::SpatialNavigationEnabled, "SpatialNavigationEnabled"},
    {S::LocalContentCanAccessFileUrls, "LocalContentCanAccessFileUrls"},
    {S::HyperlinkAuditingEnabled, "HyperlinkAuditingEnabled"},
    {S::ScrollAnimatorEnabled, "ScrollAnimatorEnabled"},
    {S::ErrorPageEnabled, "ErrorPageEnabled"},
    {S::PluginsEnabled, "PluginsEnabled"},
    {S::FullScreenSupportEnabled, "FullScreenSupportEnabled"},
    {S::ScreenCaptureEnabled, "ScreenCaptureEnabled"},
    {S::WebGLEnabled, "WebGLEnabled"},
    {S::Accelerated2dCanvasEnabled, "Accelerated2dCanvasEnabled"},
    {S::AutoLoadIconsForPage, "AutoLoadIconsForPage"},
    {S::TouchIconsEnabled, "TouchIconsEnabled"},
    {S::FocusOnNavigationEnabled, "FocusOnNavigationEnabled"},
    {S::PrintElementBackgrounds, "PrintElementBackgrounds"},
    {S::AllowRunningInsecureContent, "AllowRunningInsecureContent"},
    {S::AllowGeolocationOnInsecureOrigins, "AllowGeolocationOnInsecureOrigins"},
    {S::AllowWindowActivationFromJavaScript, "AllowWindowActivationFromJavaScript"},
    {S::ShowScrollBars, "ShowScrollBars"},
    {S::PlaybackRequiresUserGesture, "PlaybackRequiresUserGesture"},
    {S::WebRTCPublicInterfacesOnly, "WebRTCPublicInterfacesOnly"},
    {S::JavascriptCanPaste, "JavascriptCanPaste"},
    {S::DnsPrefetchEnabled, "DnsPrefetchEnabled"},
    {S::PdfViewerEnabled, "PdfViewerEnabled"},
    {S::NavigateOnDropEnabled, "NavigateOnDropEnabled"},
};
// A newer Qt adds attributes after the last one; the list must grow with it.
static_assert(std::size(Attributes) == S::NavigateOnDropEnabled + 1);

const struct {
    S::FontFamily value;
    const char *name;
} FontFamilies[] = {
    {S::StandardFont, "StandardFont"}, {S::FixedFont, "FixedFont"},     {S::SerifFont, "SerifFont"},
    {S::SansSerifFont, "SansSerifFont"}, {S::CursiveFont, "CursiveFont"}, {S::FantasyFont, "FantasyFont"},
    {S::PictographFont, "PictographFont"},
};

const struct {
    S::FontSize value;
    const char *name;
} FontSizes[] = {
    {S::MinimumFontSize, "MinimumFontSize"},
    {S::MinimumLogicalFontSize, "MinimumLogicalFontSize"},
    {S::DefaultFontSize, "DefaultFontSize"},
    {S::DefaultFixedFontSize, "DefaultFixedFontSize"},
};

// The enum has no meta-object, so its names are spelled out by hand. A value outside these four,
// such as one added by a newer Qt, is written as its number, for example "5".
QString schemePolicyName(S::UnknownUrlSchemePolicy policy)
{
    switch (policy) {
    case S::InheritedUnknownUrlSchemePolicy:
        return QStringLiteral("InheritedUnknownUrlSchemePolicy");
    case S::DisallowUnknownUrlSchemes:
        return QStringLiteral("DisallowUnknownUrlSchemes");
    case S::AllowUnknownUrlSchemesFromUserInteraction:
        return QStringLiteral("AllowUnknownUrlSchemesFromUserInteraction");
    case S::AllowAllUnknownUrlSchemes:
        return QStringLiteral("AllowAllUnknownUrlSchemes");
    }
    return QString::number(int(policy));
}

template<typename Enum>
QString enumName(Enum value)
{
    // QMetaEnum::fromType compiles only for enums registered with the meta-object. valueToKey
    // returns null for a value with no key, so an unknown value falls back to its number rather
    // than to an empty name.
    const char *name = QMetaEnum::fromType<Enum>().valueToKey(int(value));
    return name ? QString::fromLatin1(name) : QString::number(int(value));
}

QJsonObject settingsObject(const QWebEngineSettings &settings)
{
    QJsonObject attributes;
    // Each attribute becomes a JSON true or false under its table name.
    for (const auto &a : Attributes)
        attributes.insert(QLatin1String(a.name), settings.testAttribute(a.value));
    QJsonObject families;
    for (const auto &f : FontFamilies)
        families.insert(QLatin1String(f.name), settings.fontFamily(f.value));
    QJsonObject sizes;
    for (const auto &s : FontSizes)
        sizes.insert(QLatin1String(s.name), settings.fontSize(s.value));

    QJsonObject result;
    result.insert(QStringLiteral("attributes"), attributes);
    result.insert(QStringLiteral("fontFamilies"), families);
    result.insert(QStringLiteral("fontSizes"), sizes);
    result.insert(QStringLiteral("defaultTextEncoding"), settings.defaultTextEncoding());
    result.insert(QStringLiteral("unknownUrlSchemePolicy"), schemePolicyName(settings.unknownUrlSchemePolicy()));
    return result;
}

QJsonObject profileObject(const QWebEngineProfile &profile)
{
    QJsonObject result;
    result.insert(QStringLiteral("storageName"), profile.storageName());
    result.insert(QStringLiteral("isOffTheRecord"), profile.isOffTheRecord());
    result.insert(QStringLiteral("persistentStoragePath"), profile.persistentStoragePath());
    result.insert(QStringLiteral("cachePath"), profile.cachePath());
    result.insert(QStringLiteral("httpCacheType"), enumName(profile.httpCacheType()));
    result.insert(QStringLiteral("httpCacheMaximumSize"), profile.httpCacheMaximumSize());
    result.insert(QStringLiteral("persistentCookiesPolicy"), enumName(profile.persistentCookiesPolicy()));
    result.insert(QStringLiteral("httpUserAgent"), profile.httpUserAgent());
    result.insert(QStringLiteral("httpAcceptLanguage"), profile.httpAcceptLanguage());
    result.insert(QStringLiteral("spellCheckEnabled"), profile.isSpellCheckEnabled());
    // An empty language list is written as [], not omitted.
    result.insert(QStringLiteral("spellCheckLanguages"), QJsonArray::fromStringList(profile.spellCheckLanguages()));
    result.insert(QStringLiteral("downloadPath"), profile.downloadPath());
    return result;
}

} // namespace

// Each half is built independently from the object passed in, and the two are joined under fixed
// keys.
QJsonObject browserPreferences(const QWebEngineProfile &profile, const QWebEngineSettings &settings)
{
    QJsonObject result;
    result.insert(QStringLiteral("settings"), settingsObject(settings));
    result.insert(QStringLiteral("profile"), profileObject(profile));
    return result;
}

bool saveBrowserPreferences(const QJsonObject &preferences, const QString &fileName, QString *error)
{
    // No direct-write fallback: rewriting the file in place could leave half
    // of it behind.
    QSaveFile file(fileName);
    // QJsonObject keeps its keys sorted, so the file lists the entries alphabetically, not in the
    // order of the tables above.
    const QByteArray text = QJsonDocument(preferences).toJson(QJsonDocument::Indented);
    // The chain stops at the first failure. If open fails, nothing is written. A short write skips
    // commit, and the QSaveFile then discards its temporary file on destruction, so the previous
    // file stays untouched. The target is replaced only when commit succeeds.
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    // error may be null, in which case the caller learns only false. Native separators show the
    // path as the platform writes it, and errorString gives the reason from whichever step failed.
    if (error) {
        *error = QStringLiteral("Nastavení prohlížeče nelze uložit do souboru %1: %2")
                     .arg(QDir::toNativeSeparators(fileName), file.errorString());
    }
    return false;
}

} // namespace trasovka
