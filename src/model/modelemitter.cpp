/*
 * Both special members have empty bodies; creating or destroying one changes no state.
 */
#include "model/modelemitter.h"

modelemitter::modelemitter() {}
modelemitter::~modelemitter() {}
