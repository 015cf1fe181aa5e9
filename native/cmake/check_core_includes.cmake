# Fails when a file of the core includes a header of the window's toolkits (GTK, GDK, GLib,
# GIO, WebKit, JavaScriptCore, EGL, X11): the core builds and is tested without them, and
# only the shell and the web extension may use them. Run by CTest as core_includes_no_toolkit.
#   cmake -DCORE_DIR=<native/src/core> -P check_core_includes.cmake
file(GLOB core_files ${CORE_DIR}/*.h ${CORE_DIR}/*.cpp)
if(NOT core_files)
  message(FATAL_ERROR "no source files in ${CORE_DIR}")
endif()
set(toolkit_include "#[ \t]*include[ \t]*<(gtk|gdk|glib|gio|webkit|webkit2|jsc|EGL|X11)[/.]")
set(offenders)
foreach(file IN LISTS core_files)
  file(STRINGS ${file} lines REGEX "${toolkit_include}")
  foreach(line IN LISTS lines)
    cmake_path(GET file FILENAME name)
    list(APPEND offenders "${name}: ${line}")
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " listed)
  message(FATAL_ERROR "the core includes toolkit headers (move the code to src/shell):\n  ${listed}")
endif()
