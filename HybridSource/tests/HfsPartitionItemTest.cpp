#include "HybridSource/HfsPartitionItem.h"

#include "base/MemPFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<unsigned char> Pattern(size_t size) {
    std::vector<unsigned char> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<unsigned char>(i * 7 + 3);
    return data;
}

TEST(HfsPartitionItem, AnswersAsAnUnplacedNamelessFileBehindAllData) {
    const auto data = Pattern(5000);
    MemPFile volume(data.data(), static_cast<unsigned>(data.size()));
    CHfsPartitionItem item(&volume);

    CIsoFileItem* file = item.GetFileItem();
    ASSERT_EQ(file, static_cast<CIsoFileItem*>(&item));
    EXPECT_EQ(IsoItemOf(file), static_cast<CIsoItem*>(&item));
    CItemKind* kind = ItemKindOf(&item);
    ASSERT_NE(kind, nullptr);
    EXPECT_STREQ(kind->GetName(), "HFS");
    for (int k : {0, 3, 8, kItemBootImage, kItemCompFolder})
        EXPECT_EQ(kind->IsKind(k), 0);

    EXPECT_EQ(file->GetNextItem(), nullptr);
    EXPECT_EQ(file->GetAssociatedSize(), -1);
    EXPECT_EQ(file->GetSize(), 5000);
    EXPECT_EQ(file->GetVersion(), 0);
    EXPECT_EQ(file->GetPlacement(), kPlaceBehindFiles);
    EXPECT_EQ(file->GetAssociatedPlacement(), kPlaceBehindFiles);
    EXPECT_EQ(file->NeedsCaching(), 0);
    EXPECT_EQ(file->GetInterleaveUnit(), 0);
    EXPECT_EQ(file->GetInterleaveGap(), 0);
    EXPECT_EQ(file->OpenAssociated(), nullptr);
    EXPECT_EQ(file->SetNextItem(file), 0);
    EXPECT_EQ(file->GetNextItem(), nullptr);

    EXPECT_EQ(item.GetChildCount(), 0);
    EXPECT_EQ(item.GetFirstChild(), nullptr);
    EXPECT_EQ(item.GetNextChild(&item), nullptr);
    EXPECT_EQ(item.GetName(kIsoNameIso), nullptr);
    EXPECT_EQ(item.GetName(kIsoNameJoliet), nullptr);
    item.ReleaseName(kIsoNameIso);
    ISOTM date;
    std::memset(&date, 0x55, sizeof date);
    item.GetDate(&date);
    EXPECT_EQ(date.tm_mon, -1);
    EXPECT_EQ(date.tm_year, 0);
    EXPECT_EQ(date.tm_mday, 0);
    EXPECT_EQ(item.GetLocation(), 0);
    EXPECT_EQ(item.GetDiscBlock(), 0);
    EXPECT_EQ(item.GetFileType(), 0u);
    EXPECT_EQ(item.GetCreator(), 0u);
    EXPECT_EQ(item.GetFlags(), 0);

    // Every such item hands out the same two words.
    CHfsPartitionItem other(nullptr);
    EXPECT_EQ(item.GetLocationWord(), other.GetLocationWord());
    EXPECT_EQ(item.GetDiscBlockWord(), other.GetDiscBlockWord());
    EXPECT_NE(item.GetLocationWord(), item.GetDiscBlockWord());
}

TEST(HfsPartitionItem, OpensClonesAndNeverOwnsTheVolume) {
    const auto data = Pattern(3000);
    MemPFile volume(data.data(), static_cast<unsigned>(data.size()));
    ASSERT_EQ(volume.Seek(kPFileBegin, 1000), 0);
    {
        std::unique_ptr<CIsoItem> item(new CHfsPartitionItem(&volume));
        std::unique_ptr<CIsoItem> copy(item->Clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetFileItem()->GetSize(), 3000);

        std::unique_ptr<PFile> reader(copy->GetFileItem()->OpenData());
        ASSERT_NE(reader, nullptr);
        ASSERT_NE(reader.get(), static_cast<PFile*>(&volume));
        ASSERT_EQ(reader->Seek(kPFileBegin, 0), 0);
        std::vector<unsigned char> got(3000);
        unsigned read = 0;
        ASSERT_EQ(reader->Read(got.data(), 3000, &read), 0);
        EXPECT_EQ(got, data);
    } // deleting the items leaves the volume alone (the sanitizer would catch a double free)
    int pos = -1;
    EXPECT_EQ(volume.GetPosition(&pos), 0);
    EXPECT_EQ(pos, 1000); // the readers moved only their clones

    CHfsPartitionItem none(nullptr);
    EXPECT_EQ(none.GetSize(), 0);
    EXPECT_EQ(none.OpenData(), nullptr);
}

} // namespace
