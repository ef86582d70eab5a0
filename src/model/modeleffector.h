#pragma once
// An effector point of a model's particles. The model keeps its effector points itself (the
// tail of psvertices, effectorcount of them); this class holds nothing.
class modeleffector {
public:
    modeleffector();
    ~modeleffector();
};
