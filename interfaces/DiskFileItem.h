// A file item whose data is a file on this machine's disk, which its OpenData opens by its path and
// reads as it is: the transfer engine may then read the file ahead of the generator, on threads of
// its own, by that path alone. The path is asked on the generator's thread. Items whose data
// comes from anywhere else (a disc, memory, a generator) do not carry this interface.
#pragma once

#include <string>

class CDiskFileItem {
public:
    virtual ~CDiskFileItem() = default;
    // The folder that holds the file (a POSIX path) and the file's name in it; false when the
    // item's data is not a file on disk.
    virtual bool GetDiskFile(std::string* folder, std::string* name) const = 0;
};
