// Test builds: every dialog the host shows is appended, as one line of JSON, to the file that
// the test seam dialog_report names (test_seams.h), so that tests read what a pupil would see
// and answer it with real keys; WebDriver cannot answer the host's own dialogs. A release
// build reports nothing.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace tolami {

#ifdef TOLAMI_TEST_BUILD
// {type, title, message, buttons (in reading order), default, entry, window (its X id)} of a
// script dialog on screen, whose button for `default_response` is the default.
void report_script_dialog(const char* type, GtkDialog* dialog, int default_response,
                          const std::string& message, GtkWidget* entry);

// {type, title, buttons, default, window, folder (the one it shows)} of the file chooser
// being shown (the in-process one GtkFileChooserNative falls back to without a portal),
// once it is on screen.
void report_file_chooser_soon(const char* type);
#else
inline void report_script_dialog(const char*, GtkDialog*, int, const std::string&, GtkWidget*) {}
inline void report_file_chooser_soon(const char*) {}
#endif

}  // namespace tolami
