// A small Linux test machine in QEMU: the distribution's kernel, an initramfs of our own making,
// and whatever devices the caller adds. The machine runs with software emulation, its console
// goes to a file, and its monitor listens on QEMU's standard input so that the host can change
// a disc when the guest asks for it on the console. Every run is bounded: a machine that has not
// powered itself off by the deadline is killed.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace aspivm {

// The kernel image and its module tree.
struct KernelFiles {
    std::filesystem::path image;   // /boot/vmlinuz-<version>
    std::filesystem::path modules; // /lib/modules/<version>
};

// The newest kernel with both its image and its modules on this machine; false when none.
bool FindKernel(KernelFiles& kernel);

// The module files (paths below the module tree) that load the given modules, each after the
// modules it needs, read from the tree's modules.dep; empty with *error set when one is missing.
std::vector<std::string> ModuleLoadOrder(const std::filesystem::path& modules,
                                         const std::vector<std::string>& names, std::string* error);

struct GuestRun {
    std::string qemu = "qemu-system-x86_64";
    std::filesystem::path kernel;
    std::filesystem::path initrd;
    std::string commandLine;       // the kernel's
    std::vector<std::string> args; // devices and the rest
    std::filesystem::path console; // where the guest's console is written
    std::chrono::milliseconds limit{240000};
    // When the console shows `marker`, `command` goes to the monitor once.
    struct Reaction {
        std::string marker;
        std::string command;
    };
    std::vector<Reaction> reactions;
};

struct GuestResult {
    bool started = false;          // QEMU could be run at all
    bool killed = false;           // the deadline passed
    int exitCode = -1;             // QEMU's, when it ended by itself
    std::string console;           // the guest's console
    std::string monitor;           // what the monitor answered (QEMU's own output)
    std::vector<std::string> sent; // monitor commands sent
};

// Runs the machine to its end or to the deadline.
GuestResult RunGuest(const GuestRun& run);

} // namespace aspivm
