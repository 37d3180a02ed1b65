// Running applications, activation, files and the system version, through AppKit and
// Foundation. Each entry point drains its own autorelease pool: the agent runs no application
// event loop that would drain one between commands.
//
// The workspace learns of launches, quits and activations through the main run loop, which
// turns between jobs and in the agent's stoppable waits; in between `runningApplications` and
// `frontmostApplication` show the state as of the last turn.

#include "platform/macos/interno.h"

// Cooperative activation came with the macOS 14 SDK. Built with an older SDK the selector is
// declared here, and called only where the running system has it.
#if __MAC_OS_X_VERSION_MAX_ALLOWED < 140000
@interface NSRunningApplication (ActivacionCooperativa)
- (BOOL)activateFromApplication:(NSRunningApplication*)application
                        options:(NSApplicationActivationOptions)options;
@end
#endif

namespace tulma::macos {

namespace {

// NSApplicationActivateIgnoringOtherApps, by value: the name is deprecated from macOS 14 on
// (sistema.h pins the value).
constexpr NSApplicationActivationOptions IGNORAR_OTRAS = 2;

std::optional<std::string> texto(NSString* cadena) {
    if (!cadena) return std::nullopt;
    return textoDe((__bridge CFStringRef)cadena);
}

// `completa` false leaves the name, bundle and path unread for what is not an ordinary
// application: the running list holds dozens of background agents and helpers, whose details
// no caller uses, and each detail is a look-up of its own.
Aplicacion describir(NSRunningApplication* app, bool completa = true) {
    Aplicacion a;
    a.pid = app.processIdentifier;
    a.politica = static_cast<std::int64_t>(app.activationPolicy);
    if (!completa && a.politica != NSApplicationActivationPolicyRegular) return a;
    a.nombre = texto(app.localizedName);
    a.bundle = texto(app.bundleIdentifier);
    a.ruta = texto(app.bundleURL.path);
    return a;
}

}  // namespace

std::vector<Aplicacion> aplicaciones() {
    @autoreleasepool {
        std::vector<Aplicacion> todas;
        NSArray<NSRunningApplication*>* lista = [NSWorkspace sharedWorkspace].runningApplications;
        todas.reserve(lista.count);
        for (NSUInteger i = 0; i < lista.count; ++i) {
            todas.push_back(describir([lista objectAtIndex:i], false));
        }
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
        NSRunningApplication* app =
            [NSRunningApplication runningApplicationWithProcessIdentifier:pid];
        if (!app) return std::nullopt;
        return describir(app);
    }
}

void activarAplicacion(Pid pid, OpcionActivacion opcion) {
    @autoreleasepool {
        NSRunningApplication* app =
            [NSRunningApplication runningApplicationWithProcessIdentifier:pid];
        if (!app) return;
        if (@available(macOS 14.0, *)) {
            // From macOS 14 on activation is cooperative: it is granted when the active
            // application yields, which a third process cannot make it do, and "ignoring other
            // applications" has no effect, so no option is passed. The request is made on behalf
            // of the application in front and is expected to be refused; the plain request
            // follows. Neither answer is relied on: what brings the window forward is the focus
            // code's own work (the application's AXFrontmost and the window's AXRaise), and the
            // core judges the front by what the system reports afterwards.
            NSRunningApplication* delante = [NSWorkspace sharedWorkspace].frontmostApplication;
            if (delante && delante.processIdentifier != pid &&
                [app activateFromApplication:delante options:0]) {
                return;
            }
            [app activateWithOptions:0];
            return;
        }
        [app activateWithOptions:opcion == OpcionActivacion::IgnorandoOtras ? IGNORAR_OTRAS : 0];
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
        return {static_cast<std::int64_t>(v.majorVersion),
                static_cast<std::int64_t>(v.minorVersion),
                static_cast<std::int64_t>(v.patchVersion)};
    }
}

}  // namespace tulma::macos
