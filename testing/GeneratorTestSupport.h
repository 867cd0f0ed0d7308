// What the image generator's tests share with the image compilation's tests: the codes of the
// error list and a progress object that records what it was told.
#pragma once

#include "errlist/KeloError.h"
#include "interfaces/CompilationInterfaces.h"
#include "testing/NullProgress.h"

#include <cstdint>
#include <string>
#include <vector>

namespace imgtest {

using Bytes = std::vector<std::uint8_t>;

// The code of the newest record, 0 when the list is empty.
inline int LastErrorCode() {
    return CKeloError::GetLast() ? CKeloError::GetLast()->GetError() : 0;
}

// The codes of the records of one type, oldest first.
inline std::vector<int> ErrorCodes(const std::string& type) {
    std::vector<int> codes;
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
        if (type == e->GetTypeName())
            codes.push_back(e->GetError());
    return codes;
}

// A progress object that records what it was told.
class RecordingProgress : public kelotest::NullProgress {
public:
    std::vector<int> begun;
    int ended = 0;
    std::vector<std::string> items;
    int cancelAtItem = -1; // StartItem answers cancel from this item on

    int StartItem(CItemKind* item) override {
        items.push_back(item ? item->GetName() : "");
        return cancelAtItem >= 0 && static_cast<int>(items.size()) > cancelAtItem;
    }
    CBurnProgress* BeginPhase(int code) override {
        begun.push_back(code);
        return this;
    }
    void EndPhase(CBurnProgress*) override { ++ended; }
};

} // namespace imgtest
