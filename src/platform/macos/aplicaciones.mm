// Running applications, activation, screens, files and the system version, through AppKit and
// Foundation. Each entry point drains its own autorelease pool: the agent runs no application
// event loop that would drain one between commands.
//
// The workspace learns of launches, quits and activations through the main run loop, which
// turns between commands; within one command `runningApplications` and `frontmostApplication`
// show the state as of the command's start.

#include "platform/macos/interno.h"

namespace tulma::macos {

namespace {

// NSApplicationActivateIgnoringOtherApps, by value: the name is deprecated from macOS 14 on
// (sistema.h pins the value).
constexpr NSApplicationActivationOptions IGNORAR_OTRAS = 2;

std::optional<std::string> texto(NSString* cadena) {
    if (!cadena) return std::nullopt;
    return textoDe((__bridge CFStringRef)cadena);
}

Aplicacion describir(NSRunningApplication* app) {
    Aplicacion a;
    a.pid = app.processIdentifier;
    a.nombre = texto(app.localizedName);
    a.bundle = texto(app.bundleIdentifier);
    a.ruta = texto(app.bundleURL.path);
    a.politica = static_cast<std::int64_t>(app.activationPolicy);
    return a;
}

}  // namespace

std::vector<Aplicacion> aplicaciones() {
    @autoreleasepool {
        std::vector<Aplicacion> todas;
        NSArray<NSRunningApplication*>* lista = [NSWorkspace sharedWorkspace].runningApplications;
        for (NSUInteger i = 0; i < lista.count; ++i) todas.push_back(describir([lista objectAtIndex:i]));
        return todas;
    }
}

std::optional<Aplicacion> aplicacionDelante() {
    @autoreleasepool {
        NSRunningApplication* app = [NSWorkspace sharedWorkspace].frontmostApplication;
        if (!app) return std::nullopt;
        return describir(app);
    }
}

std::optional<Aplicacion> aplicacionConPid(Pid pid) {
    @autoreleasepool {
        NSRunningApplication* app = [NSRunningApplication runningApplicationWithProcessIdentifier:pid];
        if (!app) return std::nullopt;
        return describir(app);
    }
}

void activarAplicacion(Pid pid, unsigned opciones) {
    @autoreleasepool {
        NSRunningApplication* app = [NSRunningApplication runningApplicationWithProcessIdentifier:pid];
        if (!app) return;
        const NSApplicationActivationOptions pedidas = opciones;
        if (@available(macOS 14.0, *)) {
            // From macOS 14 on "ignoring other applications" has no effect and activation is
            // cooperative: it is granted when asked on behalf of the active application. The
            // agent is never active itself, so it asks on behalf of the one in front, and falls
            // back to a plain request when that is refused.
            if ((pedidas & IGNORAR_OTRAS) != 0) {
                const NSApplicationActivationOptions resto = pedidas & ~IGNORAR_OTRAS;
                NSRunningApplication* delante = [NSWorkspace sharedWorkspace].frontmostApplication;
                if (delante && [app activateFromApplication:delante options:resto]) return;
                [app activateWithOptions:resto];
                return;
            }
        }
        [app activateWithOptions:pedidas];
    }
}

std::vector<Rect> pantallas() {
    @autoreleasepool {
        std::vector<Rect> marcos;
        NSArray<NSScreen*>* lista = [NSScreen screens];
        for (NSUInteger i = 0; i < lista.count; ++i) {
            // AppKit's frame (origin at the bottom left of the main screen); callers use the size.
            const NSRect f = [lista objectAtIndex:i].frame;
            marcos.push_back({f.origin.x, f.origin.y, f.size.width, f.size.height});
        }
        return marcos;
    }
}

bool existeArchivo(const std::string& ruta) {
    // No path holds a NUL; the C string would silently name a shorter path.
    if (ruta.find('\0') != std::string::npos) return false;
    @autoreleasepool {
        NSString* camino = [NSString stringWithUTF8String:ruta.c_str()];
        if (!camino) return false;
        return [[NSFileManager defaultManager] fileExistsAtPath:camino];
    }
}

VersionSistema versionSistema() {
    @autoreleasepool {
        const NSOperatingSystemVersion v = [NSProcessInfo processInfo].operatingSystemVersion;
        return {static_cast<std::int64_t>(v.majorVersion), static_cast<std::int64_t>(v.minorVersion),
                static_cast<std::int64_t>(v.patchVersion)};
    }
}

}  // namespace tulma::macos
