#pragma once
// The system headers of the Quartz canvas: the SDK's where they exist, else its own declarations
// (declaraciones_dibujo.h), so that the canvas can be parsed on a machine without the SDK. The
// assertions pin every constant it relies on; on a Mac they check the SDK, elsewhere the
// declarations.

#if __has_include(<CoreGraphics/CoreGraphics.h>)
#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CoreGraphics.h>
#include <CoreText/CoreText.h>
#include <ImageIO/ImageIO.h>
#else
#include "dibujo/macos/declaraciones_dibujo.h"
#endif

static_assert(kCGImageAlphaPremultipliedFirst == 2 && kCGImageAlphaNoneSkipFirst == 6);
static_assert(kCGBitmapByteOrder32Little == (2 << 12));
static_assert(kCGRenderingIntentDefault == 0);
static_assert(kCGInterpolationHigh == 3);
static_assert(kCGBlendModeCopy == 17);
static_assert(kCTFontUIFontSystem == 2 && kCTFontUIFontEmphasizedSystem == 3);
static_assert(IMAGEIO_PNG_FILTER_NONE == 0x08);
static_assert(sizeof(CGFloat) == sizeof(double));
