// The JNI copies that h.U makes of its arrays, and nothing else, for java/bench/ModelBench:
// each non-null array fetched (Get<Type>ArrayElements) and its length read, in argument
// order, then released without writing back, in reverse order.
#include <jni.h>

namespace {

// Holds every array handed to operator() until the object goes out of scope. Each overload fetches
// the elements, keep records them, and the destructor hands them back, so the JNIEnv must stay
// valid for the object's whole life.
class Copies {
public:
    explicit Copies(JNIEnv* env) : m_Env(env) {}
    ~Copies() {
        // With three entries held, the first release is m_Held[2] and the last m_Held[0]; with
        // none the loop makes no call.
        while (m_Count > 0) {
            const Held& h = m_Held[--m_Count];
            // The tag picks the release that matches the fetch, since Held has lost the element
            // type; 'B' takes the default branch.
            switch (h.type) {
                case 'I': m_Env->ReleaseIntArrayElements((jintArray)h.array, (jint*)h.elements, JNI_ABORT); break;
                case 'S': m_Env->ReleaseShortArrayElements((jshortArray)h.array, (jshort*)h.elements, JNI_ABORT); break;
                default: m_Env->ReleaseByteArrayElements((jbyteArray)h.array, (jbyte*)h.elements, JNI_ABORT); break;
            }
        }
    }
    void operator()(jintArray a) {
        // A null array adds no entry and no length, so the destructor never meets one.
        if (a) keep('I', a, m_Env->GetIntArrayElements(a, nullptr));
    }
    void operator()(jshortArray a) {
        if (a) keep('S', a, m_Env->GetShortArrayElements(a, nullptr));
    }
    void operator()(jbyteArray a) {
        if (a) keep('B', a, m_Env->GetByteArrayElements(a, nullptr));
    }
    // Sum in elements, not bytes: an int array of 10 and a byte array of 10 give 20.
    jint lengths = 0;

private:
    struct Held {
        char type;
        jarray array;
        void* elements;
    };
    // The elements are an argument, so they are fetched before the length is read here.
    void keep(char type, jarray a, void* elements) {
        lengths += m_Env->GetArrayLength(a);
        m_Held[m_Count++] = {type, a, elements};
    }
    JNIEnv* m_Env;
    // keep does not check this bound, so one object may take at most 32 non-null arrays;
    // Java_ModelBench_copies passes up to 30.
    Held m_Held[32];
    int m_Count = 0;
};

}  // namespace

extern "C" JNIEXPORT void JNICALL Java_ModelBench_copies(
    JNIEnv* env, jclass, jint, jobject, jint, jint, jintArray vx, jintArray vy, jintArray vz, jintArray vertexLabels,
    jshortArray vertexBits, jint, jshortArray cornerA, jshortArray cornerB, jshortArray cornerC, jbyteArray renderTypes,
    jbyteArray faceBytes, jbyteArray transparencies, jbyteArray mappings, jshortArray colours, jshortArray textures,
    jintArray faceLabels, jbyte, jshortArray faceBits, jint, jbyteArray mappingTypes, jshortArray pointP,
    jshortArray pointM, jshortArray pointN, jintArray scaleX, jintArray scaleY, jintArray scaleZ, jbyteArray axisTurns,
    jbyteArray uvTurns, jintArray offset1, jintArray offset2, jintArray offset3, jintArray particleVertices, jint, jint,
    jint, jint, jint, jint, jintArray billboards) {
    Copies c(env);
    // The comma operator runs these calls left to right, which fixes the fetch order.
    c(vx), c(vy), c(vz), c(vertexLabels), c(vertexBits), c(cornerA), c(cornerB), c(cornerC);
    c(renderTypes), c(faceBytes), c(transparencies), c(mappings), c(colours), c(textures), c(faceLabels);
    c(faceBits), c(mappingTypes), c(pointP), c(pointM), c(pointN), c(scaleX), c(scaleY), c(scaleZ);
    c(axisTurns), c(uvTurns), c(offset1), c(offset2), c(offset3), c(particleVertices), c(billboards);
}
