/*
 * Construction and destruction run empty bodies, so neither has side effects.
 */
#include "model/modeleffector.h"

modeleffector::modeleffector() {}
modeleffector::~modeleffector() {}
