// The main frame's ISO-Conversion command: the rule table of ISO names edited in its own dialog.
#pragma once

class CWnd;

// Loads the table, lets the user edit it; on OK saves it, hands it to the name rules and has
// every ISO window show its names again. Cancel changes nothing.
void RunIsoConversion(CWnd* pParent);
