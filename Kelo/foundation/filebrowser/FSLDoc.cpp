/*
 * Supplies the run-time creation support and the default constructor of CFSLDoc.
 */
#include "Kelo/foundation/filebrowser/FSLDoc.h"

IMPLEMENT_DYNCREATE(CFSLDoc, CDocument)

CFSLDoc::CFSLDoc() = default;
