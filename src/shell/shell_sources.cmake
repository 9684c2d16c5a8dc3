# The splash window, the about box and what they share; paths relative to
# src/shell. The about box shows the project's version.
set(MARLOWEN_SHELL_SOURCES
  about_box.cpp about_box.h
  shadow.cpp shadow.h
  shell_common.cpp shell_common.h
  splash_window.cpp splash_window.h)
set(MARLOWEN_SHELL_DEFINITIONS MARLOWEN_VERSION="${PROJECT_VERSION}")
