#pragma once
// The system headers of the macOS backend: the SDK's where they exist, else the backend's own
// declarations (declaraciones_sistema.h), so that the backend can be parsed on a machine without
// the SDK. The assertions below pin every constant the backend and its callers rely on; on a Mac
// they check the SDK, elsewhere the declarations, so both always agree on the same values.

#if __has_include(<ApplicationServices/ApplicationServices.h>)
#include <ApplicationServices/ApplicationServices.h>
#include <Carbon/Carbon.h>
#include <CoreFoundation/CoreFoundation.h>
#ifdef __OBJC__
#import <AppKit/AppKit.h>
#endif
#else
#include "platform/macos/declaraciones_sistema.h"
#endif

#include <type_traits>

#include "platform/plataforma.h"

// The pool calls that @autoreleasepool compiles to, so that the C++ files can drain a pool too.
// The Objective-C runtime exports them; no public header of the SDK declares them.
extern "C" void* objc_autoreleasePoolPush(void);
extern "C" void objc_autoreleasePoolPop(void* contexto);

// Accessibility error codes, as the interface numbers them.
static_assert(kAXErrorSuccess == tulma::errorax::exito);
static_assert(kAXErrorFailure == tulma::errorax::fallo);
static_assert(kAXErrorIllegalArgument == tulma::errorax::argumentoIlegal);
static_assert(kAXErrorInvalidUIElement == tulma::errorax::elementoInvalido);
static_assert(kAXErrorCannotComplete == tulma::errorax::noCompletado);
static_assert(kAXErrorAttributeUnsupported == tulma::errorax::atributoNoAdmitido);
static_assert(kAXErrorActionUnsupported == tulma::errorax::accionNoAdmitida);
static_assert(kAXErrorNoValue == tulma::errorax::sinValor);

// Packed value subtypes.
static_assert(kAXValueTypeCGPoint == static_cast<int>(tulma::Subtipo::Punto));
static_assert(kAXValueTypeCGSize == static_cast<int>(tulma::Subtipo::Tamano));
static_assert(kAXValueTypeCGRect == static_cast<int>(tulma::Subtipo::Rect));
static_assert(kAXValueTypeCFRange == static_cast<int>(tulma::Subtipo::Rango));
static_assert(kAXValueTypeAXError == static_cast<int>(tulma::Subtipo::Error));

// Events: the platform's numbers for what `Evento` names.
static_assert(kCGEventSourceStateHIDSystemState == 1);
static_assert(kCGEventMouseMoved == 5);
static_assert(kCGEventLeftMouseDown == 1 && kCGEventLeftMouseUp == 2);
static_assert(kCGEventRightMouseDown == 3 && kCGEventRightMouseUp == 4);
static_assert(kCGEventLeftMouseDragged == 6);
static_assert(kCGMouseButtonLeft == 0 && kCGMouseButtonRight == 1);
static_assert(kCGMouseEventClickState == 1);
static_assert(kCGHIDEventTap == 0);
static_assert(kCGScrollEventUnitLine == 1);
static_assert(kCGEventFlagMaskCommand == 0x100000 && kCGEventFlagMaskControl == 0x40000);
static_assert(kCGEventFlagMaskAlternate == 0x80000 && kCGEventFlagMaskShift == 0x20000);

// Run loop results, and the displays' success code.
static_assert(kCFRunLoopRunFinished == 1 && kCFRunLoopRunTimedOut == 3);
static_assert(kCGErrorSuccess == 0);

// Window list: on-screen windows only, desktop elements excluded, relative to no window.
static_assert((kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements) == 0x11);
static_assert(kCGNullWindowID == 0);

// Key translation: key-down action, and the modifier state is the old event modifiers shifted
// right by 8, so that shift alone is 2.
static_assert(kUCKeyActionDown == 0);
static_assert(((shiftKey >> 8) & 0xFF) == 2);
static_assert(noErr == 0);

// Types the backend passes through unchanged.
static_assert(std::is_same_v<pid_t, tulma::Pid>);
static_assert(sizeof(CGFloat) == sizeof(double));
static_assert(sizeof(UniChar) == sizeof(char16_t));
static_assert(kCFStringEncodingUTF8 == 0x08000100);

#ifdef __OBJC__
// The option is deprecated from macOS 14 on; naming it here only pins its value.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
static_assert(NSApplicationActivateIgnoringOtherApps == 2);
#pragma clang diagnostic pop
static_assert(NSApplicationActivationPolicyRegular == 0);
#endif
