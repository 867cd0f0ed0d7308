// How the audio compilation reaches the recorder it describes its tracks for: the application's
// current recorder, or a driver that a caller without the application (the write tool, tests)
// puts in its place.
#pragma once

class CDRDriver;

// The driver of the current recorder, or the one put in its place; null when there is none.
CDRDriver* GetAudioRecorderDriver();
// Puts driver in the place of the current recorder's (null: back to the current recorder);
// returns the one put there before.
CDRDriver* SetAudioRecorderDriver(CDRDriver* driver);
