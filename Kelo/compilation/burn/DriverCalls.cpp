#include "Kelo/compilation/burn/DriverCalls.h"

#include "interfaces/CdrDriver.h"

namespace {

// Pointers travel as capability values.
template <class T> CAPVALUE AsValue(T* pointer) {
    return reinterpret_cast<CAPVALUE>(pointer);
}

} // namespace

int SetProgress(CDRDriver& driver, CBurnProgress* progress) {
    return driver.SetCapability(CDRCAP_PROGRESS, AsValue(progress));
}

int SetTestWrite(CDRDriver& driver, bool on) {
    return driver.SetCapability(CDRCAP_TESTWRITE, on ? 1 : 0);
}

int SetWriteSpeed(CDRDriver& driver, int kBps) {
    return driver.SetCapability(CDRCAP_WRITESPEED, kBps);
}

int SetImageFile(CDRDriver& driver, PFile* file) {
    return driver.SetCapability(CDRCAP_IMAGEFILE, AsValue(file));
}

int SetSimulationFile(CDRDriver& driver, PFile* file) {
    return driver.SetCapability(CDRCAP_SIMULATIONFILE, AsValue(file));
}

int SetMinimumRate(CDRDriver& imageDriver, int kBps) {
    return imageDriver.SetCapability(CDRCAP_MINIMUMRATE, kBps);
}

int SetTableProvider(CDRDriver& imageDriver, CDRDriver* recorder) {
    return imageDriver.SetCapability(CDRCAP_TABLEPROVIDER, AsValue(recorder));
}
