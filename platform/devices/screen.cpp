// The monitor as an SDL window: one streaming texture of the mode's size,
// shown at 4:3 in every mode and fitted into the desktop's usable area (a
// whole factor where it fits, else scaled down); where the factor is not
// whole the picture is first enlarged by whole factors and then filtered
// down to the window, so pixels stay even without blurring more than they
// must. The host pointer is hidden over the window; host events go to the
// keyboard and the mouse.
#include "platform/devices/screen.h"
#include "platform/devices/drop.h"
#include "platform/devices/frame_file.h"
#include "platform/devices/frame_pixels.h"
#include "platform/devices/host.h"
#include "platform/devices/key_table.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/video.h"
#include "platform/devices/window_fit.h"
#include "platform/cleanup.h"
#include "platform/settings.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

struct Monitor {
    bool video_started = false;
    bool failed = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Texture* enlarged = nullptr; // null when the picture is shown directly
    int width = 0;  // mode size the window was made for
    int height = 0;
    int bios_mode = -1;
    ShownFrame shown;
    bool expose = false;
    std::string program;
    FramePixels frame;
};

Monitor& monitor()
{
    static Monitor instance;
    return instance;
}

std::string program_name()
{
    Monitor& m = monitor();
    if (m.program.empty()) {
        std::FILE* comm = std::fopen("/proc/self/comm", "r");
        char name[64] = {};
        if (comm != nullptr) {
            if (std::fgets(name, sizeof name, comm) != nullptr)
                m.program = name;
            std::fclose(comm);
        }
        while (!m.program.empty() && (m.program.back() == '\n' || m.program.back() == '\r'))
            m.program.pop_back();
        if (m.program.empty())
            m.program = "NUVEK";
    }
    return m.program;
}

void destroy_window();

void shut_down_video()
{
    Monitor& m = monitor();
    if (!m.video_started)
        return;
    destroy_window();
    m.video_started = false;
    SDL_Quit();
}

bool start_video()
{
    Monitor& m = monitor();
    if (m.video_started)
        return true;
    if (m.failed)
        return false;
    // Signals keep their own meaning (the run's cleanups); SDL would turn
    // them into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "No display (%s): running without a window.\n", SDL_GetError());
        m.failed = true;
        return false;
    }
    m.video_started = true;
    // The window goes and SDL lets go of the host (its D-Bus link among
    // them) on every way out of the program.
    cleanup_at_exit(shut_down_video);
    return true;
}

void destroy_window()
{
    Monitor& m = monitor();
    if (m.enlarged != nullptr)
        SDL_DestroyTexture(m.enlarged);
    if (m.texture != nullptr)
        SDL_DestroyTexture(m.texture);
    if (m.renderer != nullptr)
        SDL_DestroyRenderer(m.renderer);
    if (m.window != nullptr)
        SDL_DestroyWindow(m.window);
    m.texture = nullptr;
    m.enlarged = nullptr;
    m.renderer = nullptr;
    m.window = nullptr;
    m.width = m.height = 0;
    m.bios_mode = -1;
}

bool open_window(const VideoMode& mode)
{
    Monitor& m = monitor();
    if (!start_video())
        return false;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        usable = SDL_Rect{};
    const WindowFit fit = window_fit(mode.width, mode.height, usable.w, usable.h);
    const std::string title = program_name() + " - " + mode.name;
    if (m.window == nullptr) {
        m.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    fit.width, fit.height, SDL_WINDOW_SHOWN);
        if (m.window == nullptr) {
            std::fprintf(stderr, "No window (%s): running without one.\n", SDL_GetError());
            m.failed = true;
            return false;
        }
        m.renderer = SDL_CreateRenderer(m.window, -1, 0);
        if (m.renderer == nullptr) {
            std::fprintf(stderr, "No renderer (%s): running without a window.\n", SDL_GetError());
            destroy_window();
            m.failed = true;
            return false;
        }
        SDL_ShowCursor(SDL_DISABLE);
        if (setting_number("NUVEK_GRAB", 0) != 0) {
            SDL_SetWindowKeyboardGrab(m.window, SDL_TRUE);
            SDL_SetRelativeMouseMode(SDL_TRUE);
        }
    } else {
        SDL_SetWindowTitle(m.window, title.c_str());
        SDL_SetWindowSize(m.window, fit.width, fit.height);
        SDL_SetWindowPosition(m.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    if (m.texture != nullptr)
        SDL_DestroyTexture(m.texture);
    if (m.enlarged != nullptr)
        SDL_DestroyTexture(m.enlarged);
    m.enlarged = nullptr;
    m.texture = SDL_CreateTexture(m.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, mode.width,
                                  mode.height);
    if (m.texture != nullptr && fit.filtered) {
        // Enlarged by the whole factors that reach the window's size, then
        // filtered down to it; a renderer without target textures filters
        // the picture itself.
        const int across = (fit.width + mode.width - 1) / mode.width;
        const int down = (fit.height + mode.height - 1) / mode.height;
        if ((across > 1 || down > 1) && SDL_RenderTargetSupported(m.renderer))
            m.enlarged = SDL_CreateTexture(m.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                           mode.width * across, mode.height * down);
        SDL_SetTextureScaleMode(m.enlarged != nullptr ? m.enlarged : m.texture, SDL_ScaleModeLinear);
    }
    m.width = mode.width;
    m.height = mode.height;
    m.bios_mode = mode.bios_mode;
    m.shown.generation = 0;
    m.frame.pixels.assign(static_cast<std::size_t>(mode.width) * mode.height, 0);
    return m.texture != nullptr;
}

void present()
{
    Monitor& m = monitor();
    if (!frame_to_show(m.frame, m.shown))
        return;
    SDL_UpdateTexture(m.texture, nullptr, m.frame.pixels.data(), m.width * 4);
    if (m.enlarged != nullptr && SDL_SetRenderTarget(m.renderer, m.enlarged) == 0) {
        SDL_RenderCopy(m.renderer, m.texture, nullptr, nullptr);
        SDL_SetRenderTarget(m.renderer, nullptr);
        SDL_RenderClear(m.renderer);
        SDL_RenderCopy(m.renderer, m.enlarged, nullptr, nullptr);
    } else {
        SDL_RenderClear(m.renderer);
        SDL_RenderCopy(m.renderer, m.texture, nullptr, nullptr);
    }
    SDL_RenderPresent(m.renderer);
}

int button_bit(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

// Window pixels to mode pixels.
void window_to_mode(const Monitor& m, int x, int y, double& column, double& row)
{
    int window_width = 1, window_height = 1;
    SDL_GetWindowSize(m.window, &window_width, &window_height);
    column = x * static_cast<double>(m.width) / std::max(window_width, 1);
    row = y * static_cast<double>(m.height) / std::max(window_height, 1);
}

void pointer_at(const Monitor& m, int x, int y)
{
    double column = 0, row = 0;
    window_to_mode(m, x, y, column, row);
    mouse_host_pointer_at(column, row);
}

void handle(const SDL_Event& event)
{
    Monitor& m = monitor();
    switch (event.type) {
    case SDL_QUIT:
        key_push(key_close_request);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            key_push(key_close_request);
        else if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            m.expose = true;
        else if (event.window.event == SDL_WINDOWEVENT_ENTER)
            mouse_host_pointer_entered();
        break;
    case SDL_KEYDOWN:
        if (const KeyTableEntry* entry = key_table_by_scancode(event.key.keysym.scancode))
            key_push(key_table_code(*entry, key_modifiers_from_host(event.key.keysym.mod)));
        break;
    case SDL_MOUSEMOTION:
        if (m.window != nullptr && m.width > 0) {
            // Grabbed, the hand's motion counts (past the screen's edges too);
            // else the cursor goes where the pointer is.
            if (SDL_GetRelativeMouseMode() == SDL_TRUE) {
                double columns = 0, rows = 0;
                window_to_mode(m, event.motion.xrel, event.motion.yrel, columns, rows);
                mouse_host_moved(columns, rows);
            } else {
                pointer_at(m, event.motion.x, event.motion.y);
            }
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        mouse_host_button(button_bit(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
        // A file manager's drop gives the file's path; dragged text is no
        // file and is let go. The string is ours to free.
        if (event.drop.file != nullptr) {
            if (event.type == SDL_DROPFILE)
                drop_push(event.drop.file);
            SDL_free(event.drop.file);
        }
        break;
    default:
        break;
    }
}

} // namespace

void screen_pump_events()
{
    if (!monitor().video_started)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        handle(event);
    // The pointer sits in the window but the cursor started elsewhere (a
    // reset, a new cursor, the pointer came back in): one look at where the
    // pointer is puts them back in step without waiting for it to move.
    Monitor& m = monitor();
    if (m.window != nullptr && m.width > 0 && mouse_host_out_of_step() && SDL_GetRelativeMouseMode() == SDL_FALSE &&
        SDL_GetMouseFocus() == m.window) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        pointer_at(m, x, y);
    }
}

bool screen_wait_event(int milliseconds)
{
    if (!monitor().video_started || monitor().window == nullptr)
        return false;
    SDL_WaitEventTimeout(nullptr, milliseconds);
    return true;
}

bool screen_window_failed() { return monitor().failed; }

void screen_update()
{
    Monitor& m = monitor();
    const VideoMode& mode = video_mode();
    if (mode.layout == VideoLayout::text) {
        if (m.window != nullptr)
            destroy_window();
        return;
    }
    if (host_headless())
        return;
    if (m.window == nullptr || m.width != mode.width || m.height != mode.height || m.bios_mode != mode.bios_mode) {
        if (!open_window(mode))
            return;
    }
    if (!frame_due(m.shown, m.expose))
        return;
    m.expose = false;
    present();
}

void screen_present_now() { screen_update(); }

int screen_snapshot(const std::string& path) { return frame_write_file(path, video_frame()); }

void screen_set_program_name(const std::string& name) { monitor().program = name; }

bool screen_headless() { return host_headless(); }
