tavrel_add_test(NAME tst_SettingsFormat LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_SettingsFormat.cpp)
set(TAVREL_SETTINGS_TEST_ENV "")
if(TAVREL_SANITIZE)
  set(TAVREL_SETTINGS_TEST_ENV ENV ASAN_OPTIONS=detect_leaks=0:abort_on_error=1)
endif()
# The settings window of the launched application, with key presses as the
# window system hands them to Qt.
tavrel_add_test(NAME tst_SettingsWindow LABEL gui SOURCES ${TEST_DIR}/tst_SettingsWindow.cpp
  LIBS tavrel_ui tavrel_uiplugin Qt6::GuiPrivate TIMEOUT 180 ${TAVREL_SETTINGS_TEST_ENV})
