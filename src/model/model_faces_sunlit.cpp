// The face pipeline members without point lights.
#include "model/model_faces.h"

VANTREL_MODEL_FACE_MEMBERS(false);

// The depth-only members without point lights, which with fog change nothing without colour:
// each calls the one body in model_depthpass.cpp. They are compiled here, where render2
// lies, so that the depth-only pass needs nothing of the face pipeline.
template void model::render2<false, false, false, false, true>(threadresource&, const Matrix_c&);
template void model::render2<false, false, true, false, true>(threadresource&, const Matrix_c&);
template void model::render2<false, true, false, false, true>(threadresource&, const Matrix_c&);
template void model::render2<false, true, true, false, true>(threadresource&, const Matrix_c&);
