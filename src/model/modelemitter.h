#pragma once
// An emitter triangle of a model's particles. The model keeps its emitter triangles itself
// (the head of psvertices, emittercount of them); this class holds nothing.
class modelemitter {
public:
    modelemitter();
    ~modelemitter();
};
