#include "HybridSource/HfsPartitionItem.h"

#include "base/PFile.h"

#include <cstring>
#include <new>

namespace {

// Nobody places an HFS item, but the item model hands out the words that hold its places; all
// such items share these two.
int g_locationWord = 0;
int g_discBlockWord = 0;

} // namespace

CIsoItem* CHfsPartitionItem::Clone() {
    return new (std::nothrow) CHfsPartitionItem(m_volume);
}

int CHfsPartitionItem::GetDate(ISOTM* date) {
    if (!date)
        return 0;
    std::memset(date, 0, sizeof *date);
    date->tm_mon = -1;
    return 0;
}

int* CHfsPartitionItem::GetLocationWord() {
    return &g_locationWord;
}

int* CHfsPartitionItem::GetDiscBlockWord() {
    return &g_discBlockWord;
}

int CHfsPartitionItem::GetSize() {
    int size = 0;
    if (m_volume)
        (void)m_volume->GetSize(&size);
    return size;
}

PFile* CHfsPartitionItem::OpenData() {
    return m_volume ? m_volume->Clone() : nullptr;
}
