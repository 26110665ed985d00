/*
 * Turns a page's media request bits into the names of the kinds asked for, the question put to the
 * user and the status-bar text of the current access.
 */
#include "browser/MediaAccess.h"

namespace trasovka {

QStringList mediaAccessKinds(std::uint32_t requested)
{
    // The table's order fixes the order of the kinds; bits other than these four are ignored.
    static const struct {
        std::uint32_t bit;
        const char *kind;
    } kinds[] = {
        {MediaDeviceAudio, "Device audio"},
        {MediaDeviceVideo, "Device video"},
        {MediaDesktopAudio, "Desktop audio"},
        {MediaDesktopVideo, "Desktop video"},
    };
    QStringList result;
    for (const auto &k : kinds) {
        if (requested & k.bit)
            result.append(QString::fromLatin1(k.kind));
    }
    return result;
}

QString mediaAccessQuestion(const QString &origin, std::uint32_t requested)
{
    const QStringList kinds = mediaAccessKinds(requested);
    // A request with none of the four bits set, such as 16, gets no question at all.
    if (kinds.isEmpty())
        return {};
    const QLatin1String lineEnd("\r\n");
    QString text = origin + QLatin1String(" is asking for permission to access : ") + lineEnd;
    for (const QString &kind : kinds)
        text += kind + lineEnd;
    // The wording is the one users have always been asked with.
    text += lineEnd + QLatin1String("Do you want allow it?");
    return text;
}

QString mediaAccessStateText(bool videoAccess, bool audioAccess)
{
    // Example: video on and audio off give "Video access : True - Audio access : False".
    const auto yesNo = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    return QStringLiteral("Video access : ") + yesNo(videoAccess) + QStringLiteral(" - ") + QStringLiteral("Audio access : ")
        + yesNo(audioAccess);
}

} // namespace trasovka
