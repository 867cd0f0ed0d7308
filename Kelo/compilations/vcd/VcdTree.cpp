#include "Kelo/compilations/vcd/VcdTree.h"

#include "Kelo/compilations/vcd/MpegDoc.h"
#include "base/PFile.h"
#include "items/CompItem.h"
#include "mpeg/MpegVideoFormat.h"
#include "platform/win32/FileApi.h"

#include <cstdio>
#include <memory>
#include <new>

CVcdTreeItem::CVcdTreeItem(const char* name) : m_holder(name) {
    SetItemName(name);
}

CVCDFolder* CVCDFolder::Fill() {
    for (auto variant : {CVCDFileEntry::kInfo, CVCDFileEntry::kEntries}) {
        auto* entry = new (std::nothrow) CVCDFileEntry(variant);
        if (!entry)
            return nullptr;
        if (!AddChild(entry)) {
            delete entry;
            return nullptr;
        }
    }
    return this;
}

CVCDFileEntry* CVCDFolder::GetInfoFile() {
    return GetChildCount() > 0 ? dynamic_cast<CVCDFileEntry*>(GetFirstChild()) : nullptr;
}

VcdPalFlags PalFlagsOf(CMPEGCompilation* mpeg) {
    VcdPalFlags flags{};
    for (int i = 0; mpeg && i < mpeg->GetSize(); ++i) {
        std::unique_ptr<PFile> file(mpeg->GetAt(i)->OpenFile());
        if (!file)
            continue;
        PFile* f = file.get();
        MpegVideoFormat format;
        if (ReadMpegVideoFormat(
                [f](void* buf, unsigned len, unsigned* got) { return f->Read(buf, len, got); },
                format) &&
            IsPalVideoCdPicture(format) && !SetPalFlag(flags, i))
            break;
    }
    return flags;
}

CCDIFolder* CCDIFolder::Fill(const std::string& programFolder) {
    if (programFolder.empty())
        return nullptr;
    for (const char* name : {"CDI_VCD.APP", "CDI_ALL.RTF"}) {
        const std::string path = programFolder + "/" + kCdiSourceFolder + "/" + name;
        WIN32_FIND_DATA found{};
        HANDLE find = FindFirstFile(path.c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        FindClose(find);
        // The ISO name is the file's own name: both are 8.3 names already.
        auto* item = new (std::nothrow) CCompItem(path.c_str(), found, name);
        if (!item)
            return nullptr;
        if (!AddChild(item)) {
            delete item;
            return nullptr;
        }
    }
    return this;
}

CMPEGAVFolder* CMPEGAVFolder::Fill(CMPEGCompilation* mpeg) {
    if (!mpeg)
        return nullptr;
    for (int i = 0; i < mpeg->GetSize(); ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "AVSEQ%02d.DAT", i + 1);
        int size = 0;
        mpeg->GetAt(i)->GetFileSize(&size);
        auto* entry = new (std::nothrow) CMPEGAVFileEntry(name, size);
        if (!entry)
            return nullptr;
        if (!AddChild(entry)) {
            delete entry;
            return nullptr;
        }
    }
    return this;
}

CVCDFileEntry::CVCDFileEntry(Variant variant)
    : CVcdTreeItem(variant == kInfo ? "INFO.VCD" : "ENTRIES.VCD"), m_variant(variant) {
    m_discBlock = variant == kInfo ? kInfoVcdBlock : kEntriesVcdBlock;
    if (variant == kEntries)
        m_entries.reset(new (std::nothrow) CVCDEntriesFile);
}

PFile* CVCDFileEntry::OpenData() {
    if (m_variant == kEntries)
        return m_entries ? m_entries->Clone() : nullptr;
    return new (std::nothrow) CVCDInfoFile(m_palFlags);
}
