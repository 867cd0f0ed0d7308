// Precompiled header of the window layer: the wx headers every source uses.
#pragma once

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/odcombo.h>
#include <wx/treectrl.h>
#include <wx/vlbox.h>
#include <wx/wx.h>
