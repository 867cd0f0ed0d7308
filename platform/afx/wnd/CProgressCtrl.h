// CProgressCtrl: a progress bar with a range, a position and a step.
#pragma once

#include "platform/afx/wnd/CWnd.h"

class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    CProgressCtrl() = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetRange(short nLower, short nUpper);
    void SetRange32(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper) const;
    int GetPos() const;
    int SetPos(int nPos); // returns the previous position
    int OffsetPos(int nPos);
    int SetStep(int nStep);
    int StepIt();
};
