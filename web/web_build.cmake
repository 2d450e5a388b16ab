# The browser build with emscripten: the engine, the formats and nuvek with
# the web host in platform/devices. Included by the top CMakeLists.txt when
# the toolchain is emscripten's; the native build never reads it.
set(NUVEK_MODULES platform engine formats vmm graphics ui palette capture app tools/common tools/quantizer tools/scaler tools/converters tools/palmerge
  tools/setup tools/sample web)

# Pictures of several megapixels are held in memory as on the desktop.
add_link_options(-sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB)

# The Linux calls its C library lacks (platform/devices/web_compat.h).
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/platform/devices/web_compat.h")

# The native build keeps warnings as errors; here, on a 32-bit target, they
# are shown without stopping the build, so a narrowing that only a 32-bit
# size type reveals is seen without the page failing to build.
add_compile_options(-Wno-error)
