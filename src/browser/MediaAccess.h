#pragma once
// What a page asks when it wants the camera, the microphone or the screen, as
// bits of one request, and the question put to the user.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace trasovka {

enum MediaAccessBit : std::uint32_t {
    MediaDeviceAudio = 1,  // microphone
    MediaDeviceVideo = 2,  // camera
    MediaDesktopAudio = 4,
    MediaDesktopVideo = 8, // screen
};

// The kinds a request asks for, in bit order ("Device audio", "Device video",
// "Desktop audio", "Desktop video"); empty when none of the four bits is set.
QStringList mediaAccessKinds(std::uint32_t requested);

// The question for the user: origin, the kinds one per line, and whether to
// allow it; lines end with CR LF.
QString mediaAccessQuestion(const QString &origin, std::uint32_t requested);

// The status-bar text of the current access.
QString mediaAccessStateText(bool videoAccess, bool audioAccess);

} // namespace trasovka
