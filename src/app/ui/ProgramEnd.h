#pragma once
// The program has been asked to end: by a termination signal or by the end of
// the desktop session. From then on no dialog or message box may hold the
// ordered close up: every one open now is closed as if cancelled, and none
// opens any more (each answers as cancelled at once), so that the program
// ends within seconds whatever the user had open.

namespace trasovka::ProgramEnd {

void begin();
bool isEnding();
// Tests start every case afresh.
void reset();

} // namespace trasovka::ProgramEnd
