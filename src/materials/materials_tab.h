// The Materials tab: edits the lighting values and colours of the host's live materials in
// place (the records themselves: materials/material_records.h).
#pragma once

#include "materials/material_records.h"

namespace vistrane {

void DrawMaterialsTab();
// The body of the "Reset" popup.
void DrawResetMaterialPopup();

} // namespace vistrane
