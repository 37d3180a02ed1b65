# The real macOS backend, included by src/platform/CMakeLists.txt on Apple only, after it has
# added this folder's sources to tulma_platform (the list tulma_macos_fuentes).

# The agent targets macOS 12 on x86-64. Both settings belong to the whole build (every target
# must agree to link), so they are set for the targets defined after this point unless the
# configure command gave its own; tulma_platform, made before, gets its architecture here.
if(NOT CMAKE_OSX_DEPLOYMENT_TARGET)
  set(CMAKE_OSX_DEPLOYMENT_TARGET 12.0 CACHE STRING "Minimum macOS version" FORCE)
endif()
if(NOT CMAKE_OSX_ARCHITECTURES)
  set(CMAKE_OSX_ARCHITECTURES x86_64 CACHE STRING "Architectures to build" FORCE)
endif()
set_target_properties(tulma_platform PROPERTIES OSX_ARCHITECTURES "${CMAKE_OSX_ARCHITECTURES}")

# Objective-C++ sources are built by the C++ compiler (the project enables no Objective-C
# language, so ".mm" counts as C++), told the language and ARC explicitly.
set(tulma_macos_objc ${tulma_macos_fuentes})
list(FILTER tulma_macos_objc INCLUDE REGEX "\\.mm$")
set_source_files_properties(${tulma_macos_objc} PROPERTIES
  COMPILE_OPTIONS "-xobjective-c++;-fobjc-arc")

foreach(marco ApplicationServices CoreGraphics AppKit Carbon CoreFoundation)
  find_library(TULMA_MARCO_${marco} ${marco} REQUIRED)
  target_link_libraries(tulma_platform PRIVATE ${TULMA_MARCO_${marco}})
endforeach()
# The Objective-C runtime that ARC code calls into, named outright: the link is made by the C++
# driver, which adds it only when told to link an Objective-C program.
find_library(TULMA_OBJC objc REQUIRED)
target_link_libraries(tulma_platform PRIVATE ${TULMA_OBJC})
