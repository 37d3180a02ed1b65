#pragma once
// Declarations of exactly the drawing interfaces the Quartz canvas uses (CoreGraphics bitmap
// contexts and images, CoreText lines, ImageIO), written from their documented signatures, for
// machines without the SDK: the syntax check parses lienzo_quartz.cpp against them. The
// CoreFoundation basics and the geometry types come from the macOS backend's own declarations.
// On a Mac the SDK headers are used instead, and sistema_dibujo.h pins every constant here
// against them.

#include <cstddef>
#include <cstdint>

#include "platform/macos/declaraciones_sistema.h"

extern "C" {

// --- CoreFoundation, beyond what the backend uses ------------------------------------------
typedef struct __CFData* CFMutableDataRef;

CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef allocator, CFIndex capacity);
CFIndex CFDataGetLength(CFDataRef theData);
CFAttributedStringRef CFAttributedStringCreate(CFAllocatorRef alloc, CFStringRef str,
                                               CFDictionaryRef attributes);

// --- CoreGraphics: colours, bitmap contexts, images ------------------------------------------
typedef struct CGColor* CGColorRef;
typedef struct CGColorSpace* CGColorSpaceRef;
typedef struct CGContext* CGContextRef;
typedef struct CGImage* CGImageRef;
typedef struct CGDataProvider* CGDataProviderRef;
typedef void (*CGDataProviderReleaseDataCallback)(void* info, const void* data, std::size_t size);

struct CGAffineTransform {
    CGFloat a, b, c, d;
    CGFloat tx, ty;
};
typedef struct CGAffineTransform CGAffineTransform;

typedef std::uint32_t CGBitmapInfo;
enum CGImageAlphaInfo : std::uint32_t {
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaNoneSkipFirst = 6,
};
enum : CGBitmapInfo {
    kCGBitmapByteOrder32Little = 2 << 12,
};
enum CGColorRenderingIntent : std::int32_t {
    kCGRenderingIntentDefault = 0,
};
enum CGInterpolationQuality : std::int32_t {
    kCGInterpolationHigh = 3,
};
enum CGBlendMode : std::int32_t {
    kCGBlendModeCopy = 17,
};

extern const CFStringRef kCGColorSpaceSRGB;

// A rectangle from its origin and size; the SDK defines it inline as well.
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    CGRect r;
    r.origin.x = x;
    r.origin.y = y;
    r.size.width = width;
    r.size.height = height;
    return r;
}
CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy);

CGColorRef CGColorCreateSRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
CGColorSpaceRef CGColorSpaceCreateWithName(CFStringRef name);
CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height,
                                   std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                   CGColorSpaceRef space, std::uint32_t bitmapInfo);
CGImageRef CGBitmapContextCreateImage(CGContextRef context);

void CGContextFlush(CGContextRef c);
void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy);
void CGContextSetFillColorWithColor(CGContextRef c, CGColorRef color);
void CGContextSetStrokeColorWithColor(CGContextRef c, CGColorRef color);
void CGContextSetLineWidth(CGContextRef c, CGFloat width);
void CGContextFillRect(CGContextRef c, CGRect rect);
void CGContextStrokeRect(CGContextRef c, CGRect rect);
void CGContextClipToRect(CGContextRef c, CGRect rect);
void CGContextBeginPath(CGContextRef c);
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y);
void CGContextStrokePath(CGContextRef c);
void CGContextSetTextMatrix(CGContextRef c, CGAffineTransform t);
void CGContextSetTextPosition(CGContextRef c, CGFloat x, CGFloat y);
void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality quality);
void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode);
void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image);

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, std::size_t size,
                                               CGDataProviderReleaseDataCallback releaseData);
CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                         std::size_t bitsPerPixel, std::size_t bytesPerRow, CGColorSpaceRef space,
                         CGBitmapInfo bitmapInfo, CGDataProviderRef provider, const CGFloat* decode,
                         bool shouldInterpolate, CGColorRenderingIntent intent);
std::size_t CGImageGetWidth(CGImageRef image);
std::size_t CGImageGetHeight(CGImageRef image);

// --- CoreText ----------------------------------------------------------------------------------
typedef const struct __CTFont* CTFontRef;
typedef const struct __CTFontDescriptor* CTFontDescriptorRef;
typedef const struct __CTLine* CTLineRef;

enum CTFontUIFontType : std::uint32_t {
    kCTFontUIFontSystem = 2,
    kCTFontUIFontEmphasizedSystem = 3,
};

extern const CFStringRef kCTFontAttributeName;
extern const CFStringRef kCTForegroundColorAttributeName;

CTFontRef CTFontCreateUIFontForLanguage(CTFontUIFontType uiType, CGFloat size,
                                        CFStringRef language);
CTFontRef CTFontCreateCopyWithAttributes(CTFontRef font, CGFloat size,
                                         const CGAffineTransform* matrix,
                                         CTFontDescriptorRef attributes);
CTLineRef CTLineCreateWithAttributedString(CFAttributedStringRef attrString);
double CTLineGetTypographicBounds(CTLineRef line, CGFloat* ascent, CGFloat* descent,
                                  CGFloat* leading);
void CTLineDraw(CTLineRef line, CGContextRef context);

// --- ImageIO ------------------------------------------------------------------------------------
typedef struct CGImageDestination* CGImageDestinationRef;
typedef struct CGImageSource* CGImageSourceRef;

// The PNG row filter "none", as a bit of the compression filter property.
#define IMAGEIO_PNG_FILTER_NONE 0x08

extern const CFStringRef kCGImagePropertyPNGDictionary;
extern const CFStringRef kCGImagePropertyPNGCompressionFilter;

CGImageDestinationRef CGImageDestinationCreateWithData(CFMutableDataRef data, CFStringRef type,
                                                       std::size_t count, CFDictionaryRef options);
void CGImageDestinationAddImage(CGImageDestinationRef idst, CGImageRef image,
                                CFDictionaryRef properties);
bool CGImageDestinationFinalize(CGImageDestinationRef idst);
CGImageSourceRef CGImageSourceCreateWithData(CFDataRef data, CFDictionaryRef options);
CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef isrc, std::size_t index,
                                           CFDictionaryRef options);

}  // extern "C"
