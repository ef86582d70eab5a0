// The face pipeline members with the toolkit's point lights.
#include "model/model_faces.h"

VANTREL_MODEL_FACE_MEMBERS(true);
