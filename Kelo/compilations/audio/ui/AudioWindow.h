// Makes the audio compilation's window part of the program: the document's pages on the
// compilation sheet, the index editor on the track's sheet and the pause warning before a write.
// The program calls it once at start-up.
#pragma once

void InstallAudioWindow();
