/*
 * Keeps one shared set of hooks, created at the first call.
 */
#include "SaleEditorSeams.h"

namespace vel::saleeditor {

SaleEditorSeams& EditorSeams()
{
    // Callers get a reference to this one object, so a hook set anywhere holds for later calls.
    static SaleEditorSeams seams;
    return seams;
}

} // namespace vel::saleeditor
