# The browser's devices: the shared device code with the web host
# (web_screen.cpp, web_timer.cpp and the page side in web_host.js) in place
# of the SDL window and speaker (screen.cpp, timer.cpp).
file(GLOB devices_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
list(FILTER devices_sources EXCLUDE REGEX "/(screen|timer)\\.cpp$")
add_library(nuvek_devices STATIC ${devices_sources})
target_include_directories(nuvek_devices PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(nuvek_devices PUBLIC nuvek_platform)
# The page's program links the page side (web_host.js) and the asyncify
# waits that hand the program's stack back to the browser
# (web/CMakeLists.txt); a program run under Node is headless and calls
# neither.
