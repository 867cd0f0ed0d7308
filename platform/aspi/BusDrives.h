// The drives of a bus that stands in for the machine's (the virtual bus of KELO_VIRTUAL_BUS), as
// the rest of the system meets the machine's own: each recorder and CD-ROM drive of the bus
// takes a drive letter where the machine's optical drives would have theirs (the volume table of
// platform/win32), and a mount driver serves those letters as the system's would serve its
// drives (an emulated one, platform/mount: the bus's discs are in this process, so presenting a
// session mounts nothing on the machine). A table or a mount driver a test installed stays.
#pragma once

#include "platform/aspi/VirtualBus.h"

#include <string>
#include <vector>

namespace aspi {

struct BusDrive {
    int adapter = 0;
    int target = 0;
    int lun = 0;
    BYTE type = 0; // peripheral device type: 4 write-once (a recorder), 5 CD-ROM
    std::string vendor;
    std::string product;
};

// The recorders and CD-ROM drives of a bus, in adapter, target and LUN order, with their INQUIRY
// texts (blanks at the end cut off). Read from the devices themselves: no command goes over
// the bus, so its log and faults stay the program's.
ASPI_CLASS std::vector<BusDrive> OpticalDrivesOf(CVirtualBus& bus);

// The text a bus drive answers as its device in the volume table.
ASPI_CLASS std::string BusDeviceText(const BusDrive& drive);

// Gives the optical drives of the bus their letters and a mount driver.
ASPI_CLASS void PresentBusDrives(CVirtualBus& bus);

} // namespace aspi
