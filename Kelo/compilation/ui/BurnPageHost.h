// What the Burn page asks of the sheet it sits on: the document whose burn settings it edits,
// the compilation type the sheet has selected, and a word when a box that decides the sheet's
// main button changed. The compilation sheet (CNewDlog) answers; the page knows no more of it.
#pragma once

class CCompilationDoc;
class CDocTemplate;

class CBurnPageHost {
public:
    // The sheet's document, or null; type, when given, receives the selected compilation type.
    virtual CCompilationDoc* GetDocument(int* type = nullptr) const = 0;
    // The template of the selected type, or null.
    virtual CDocTemplate* GetSelectedTemplate() const = 0;
    // The boxes that decide the text of the main button changed.
    virtual void UpdateMainButton() = 0;

protected:
    ~CBurnPageHost() = default;
};
