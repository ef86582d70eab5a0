// The face pipeline members without point lights.
#include "model/model_faces.h"

VANTREL_MODEL_FACE_MEMBERS(false);
