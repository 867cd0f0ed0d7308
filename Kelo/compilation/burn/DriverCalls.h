// What the burn chain sets on a recorder's driver, by name. Each call is one
// CDRDriver::SetCapability and answers the driver's result: 0, or the driver's error code.
#pragma once

class CBurnProgress;
class CDRDriver;
class PFile;

// The progress interface the driver reports to and pumps messages through; null takes it back.
int SetProgress(CDRDriver& driver, CBurnProgress* progress);
// Writes are simulated (the laser stays off) while this is on.
int SetTestWrite(CDRDriver& driver, bool on);
// The speed of the next write, in KB/s of user data.
int SetWriteSpeed(CDRDriver& driver, int kBps);
// The image recorder writes into this file; null takes it back.
int SetImageFile(CDRDriver& driver, PFile* file);
// The same for a simulation on the image recorder.
int SetSimulationFile(CDRDriver& driver, PFile* file);

// The image recorder's speed measurement: the slowest rate in KB/s the real recorder could still
// write at (0 ends the measurement), and the real driver whose tables it answers with (null takes
// it back).
int SetMinimumRate(CDRDriver& imageDriver, int kBps);
int SetTableProvider(CDRDriver& imageDriver, CDRDriver* recorder);
