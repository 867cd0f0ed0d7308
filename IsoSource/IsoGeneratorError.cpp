#include "IsoSource/IsoGeneratorError.h"

#include "interfaces/IsoItems.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::string CIsoGenItemError::IsoNameOf(CIsoItem* item) {
    if (!item)
        return {};
    std::string text;
    if (CIsoName* name = item->GetName(kIsoNameIso)) {
        const char* bytes = name->GetText();
        int length = name->GetLength();
        if (bytes && length > 0)
            text.assign(bytes, static_cast<size_t>(length));
        item->ReleaseName(kIsoNameIso);
    }
    return text;
}

CIsoGenItemError::CIsoGenItemError(const char* file, int line, int code, CIsoItem* item,
                                   CIsoItem* second)
    : CIsoGeneratorFatal(file, line, code), m_names(second ? 2 : 1), m_first(IsoNameOf(item)),
      m_second(IsoNameOf(second)) {}

int CIsoGenItemError::GetDescriptionLine(int line, int /*detail*/, char* buf, int size) const {
    if (line == 0)
        return CKeloError::GetDescriptionLine(0, buf, size);
    if (!buf || size <= 0)
        return 0;
    buf[0] = '\0';
    if (line > m_names || size < 5)
        return 0;
    // Two spaces, the name cut to what the buffer holds, the terminator.
    const std::string& name = line == 1 ? m_first : m_second;
    size_t copied = name.size();
    if (copied > static_cast<size_t>(size - 3))
        copied = static_cast<size_t>(size - 3);
    buf[0] = ' ';
    buf[1] = ' ';
    std::memcpy(buf + 2, name.data(), copied);
    buf[2 + copied] = '\0';
    return static_cast<int>(copied);
}

int CIsoGenNumbersError::GetDescriptionLine(int line, int /*detail*/, char* buf, int size) const {
    if (line == 0)
        return CKeloError::GetDescriptionLine(0, buf, size);
    if (!buf || size <= 0)
        return 0;
    buf[0] = '\0';
    if (line != 1)
        return 0;
    const int written = std::snprintf(buf, static_cast<size_t>(size), "  %s", m_numbers.c_str());
    return written < 0 ? 0 : std::min(written, size - 1);
}
