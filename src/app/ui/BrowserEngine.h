#pragma once
// The embedded browser engine's process-wide settings. Part of it must be in
// place before the QApplication exists (command-line switches of the engine),
// the rest (the profile with its cache) right after.

#include <QString>
#include <memory>

class QWebEngineProfile;

namespace trasovka {
class LocalFileGuard;
}

namespace trasovka {

struct BrowserEngineSettings {
    QString cache = QStringLiteral("cache");      // folder, relative to the user's cache folder
    bool enablePrintPreview = true;
    bool enableGpu = true;
    QString logFile = QStringLiteral("debug.log"); // relative to the user's data folder
    // Warnings and worse: the engine logs page console output and addresses
    // at the information level, and with them what was typed into a page or
    // the keys in a service's address.
    int logSeverity = 3;
};

// Before QApplication: engine switches (logging) and the attributes it needs.
void CreateGlobalCEFApp(const BrowserEngineSettings &settings = {});

// The engine and its page processes write their log to standard error; the
// program sends that to the log file so that it is there after the run, as it
// is for every installation, whether or not anyone watches a terminal. Returns
// the file's path, or an empty string when it cannot be opened (the log then
// stays on standard error).
QString RedirectEngineLog(const BrowserEngineSettings &settings = {});

// Writes one line into the engine's log (standard error, which the program
// sends to the log file), in the engine's own form, so that the program's
// entries sit between the engine's. severity: "INFO", "WARNING", "ERROR".
void WriteEngineLog(const char *severity, const QString &text);

// After QApplication: owns the browser profile all browsers of the program share.
class BrowserEngine {
public:
    explicit BrowserEngine(const BrowserEngineSettings &settings = {});
    ~BrowserEngine();
    QWebEngineProfile *profile() const { return m_profile.get(); }
    const BrowserEngineSettings &settings() const { return m_settings; }

private:
    BrowserEngineSettings m_settings;
    std::unique_ptr<LocalFileGuard> m_fileGuard; // outlives the profile that uses it
    std::unique_ptr<QWebEngineProfile> m_profile;
};

} // namespace trasovka
