// The commands of nuvek's menus: routines without arguments working on the
// program-wide state, one file per menu (menu_file.cpp, ...). Commands
// that need a reduced image check for one themselves.
#pragma once

// File
void command_load_image();
void command_reload_current();
void command_save_as();
void command_save();
void command_preview_image();
void command_about();
// Exit is confirm_exit (lifecycle.h).

// Options
void command_reduction_method();
void command_threshold_combine();
void command_target_colorspace();
void command_palette_sorting();
void command_dither_options();
void command_preset_kessa_dither();
void command_preset_vga_240();
void command_preset_vga_256();
void command_toggle_background();
void command_fine_colors();
void command_set_save_type();
void command_set_rotate_type();
void command_options_summary();
// Update Default Options is write_config (config.h).
void command_save_options();
void command_load_options();

// Palette
void command_edit_palette();
void command_negate_palette();
void command_decrease_brightness();
void command_increase_brightness();
void command_decrease_contrast();
void command_increase_contrast();
void command_push_palette();
void command_pop_palette();
void command_restore_original();
// Brightness and contrast start again from the palette now shown, with no
// steps taken.
void reset_palette_bases();

// Misc.
void command_image_info();
void command_menubar_visible();
void command_reset_menu_colors();
// Menu colours chosen for the palette now shown; also run after an image is
// displayed, by Restore Original and by Emergency Bail-Out.
void reset_menu_colors();
void emergency_bail_out();
void command_scrollbars_visible();
void command_mouse_cursor_visible();
void command_scroll_frame_buffer();

// Capture
void command_toggle_live_mode();
void command_grab_live_image();
void command_adjust_image_parameters();
void command_reduce_buffer_image();
void command_save_buffer_image();
// Start-up with a board present: each newly loaded image goes to the board
// too, and a capture board becomes the buffer image of Reduce and Save
// Buffer Image.
void capture_start();

// Loading after start-up: the image named on the command line, as if chosen
// in Load image; the option file of /F.
void load_image_argument(const char* path);
// A file dropped onto the window, at the main loop: the same load.
void load_dropped_image(const char* path);
void load_option_file_argument(const char* path);

// With NUVEK_TRACE set, each command and each error window it shows is
// written to standard error, so that scripted runs can tell which ran.
void command_trace(const char* name);
// Other moments worth a line in the trace ("event: ...").
void command_trace_event(const char* what);
// The error window of a failed command, once: the code's own lines, or the
// lines given (then also traced, after the code).
void command_error(int code);
void command_error(int code, const char* const* lines);
