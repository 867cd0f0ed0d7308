// What the outside tools say about an image, parsed into one form: path, folder or file, size,
// and the date as the tool prints it. Tests compare these listings with the tree they wrote.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace isotest {

struct ListedEntry {
    bool folder = false;
    std::uint64_t size = 0;
    std::string date; // in the tool's own form
};
using Listing = std::map<std::string, ListedEntry>; // path without a leading "/"

// Each answers an empty listing and sets *error when the tool fails.
Listing XorrisoListing(const std::string& image, const std::string& extra, std::string* error);
Listing IsoinfoListing(const std::string& image, const std::string& options, std::string* error);
Listing BsdtarListing(const std::string& image, std::string* error);
Listing SevenZipListing(const std::string& image, std::string* error);

// The environment every tool runs in: UTC and UTF-8, so dates and names compare.
std::string ToolEnv();
// The KeloMkIso beside the test; answers its exit code and output.
int RunMkIso(const std::string& arguments, std::string* output = nullptr);

} // namespace isotest
