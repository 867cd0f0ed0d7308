// A name holder of the ISO item model over bytes that someone else keeps: text, length in bytes
// and kind.
#pragma once

#include "interfaces/IsoItems.h"

class CIsoNameRef : public CIsoName {
public:
    CIsoNameRef(const char* text, int length, int type)
        : m_text(text), m_length(length), m_type(type) {}

    const char* GetText() override { return m_text; }
    int GetLength() override { return m_length; }
    int GetType() override { return m_type; }

private:
    const char* m_text;
    int m_length;
    int m_type;
};
