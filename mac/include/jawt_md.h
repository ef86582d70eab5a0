/* The Mac part of a JAWT drawing surface: the component's Cocoa view, valid while the
   surface is locked. Written for the Linux build of the Mac form, whose JAWT is the layer
   in mac/layer. */
#ifndef _JAVASOFT_JAWT_MD_H_
#define _JAVASOFT_JAWT_MD_H_

#include "jawt.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct JAWT_MacOSXDrawingSurfaceInfo {
    void* cocoaViewRef; /* the component's NSView */
} JAWT_MacOSXDrawingSurfaceInfo;

#ifdef __cplusplus
}
#endif

#endif
