// The face pipeline members with the toolkit's point lights.
#include "model/model_faces.h"

VANTREL_MODEL_FACE_MEMBERS(true);

// The depth-only members with point lights, which with fog change nothing without colour:
// each calls the one body in model_depthpass.cpp. They are compiled here, where render2
// lies, so that the depth-only pass needs nothing of the face pipeline.
template void model::render2<true, false, false, false, true>(threadresource&, const Matrix_c&);
template void model::render2<true, false, true, false, true>(threadresource&, const Matrix_c&);
template void model::render2<true, true, false, false, true>(threadresource&, const Matrix_c&);
template void model::render2<true, true, true, false, true>(threadresource&, const Matrix_c&);
