#include "testing/TestCompilation.h"

#include "errlist/KeloError.h"

#include <fstream>

namespace isotest {

RunResult GenerateImage(CTestCompilation& compilation, const std::filesystem::path& image,
                        CPlainIsoTransfer** keepTransfer) {
    RunResult r;
    auto* transfer = new CPlainIsoTransfer(image.string(), false);
    CIsoGenerator generator;
    r.sizeResult = generator.GetSizeInBlocks(transfer, &compilation, &r.blocks);
    r.prepare = generator.Prepare(nullptr, &compilation, transfer, 360000);
    if (r.prepare == 0) {
        r.plan = generator.GetLayout()->GetPlan();
        r.generate = generator.Generate(nullptr, transfer, 1, 1);
    }
    generator.Cleanup(nullptr);
    if (keepTransfer)
        *keepTransfer = transfer;
    else
        delete transfer;
    return r;
}

std::vector<unsigned char> ReadSector(const std::filesystem::path& image, long sector) {
    std::vector<unsigned char> data(2048);
    std::ifstream in(image, std::ios::binary);
    in.seekg(sector * 2048);
    in.read(reinterpret_cast<char*>(data.data()), 2048);
    if (in.gcount() != 2048)
        data.clear();
    return data;
}

std::uint32_t Crc32CdromEdc(const unsigned char* data, size_t length) {
    std::uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xD8018001u : crc >> 1;
    }
    return crc;
}

} // namespace isotest
